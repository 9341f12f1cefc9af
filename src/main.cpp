#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("marlow2"));
    QApplication::setOrganizationName(QStringLiteral("marlow2"));
    QApplication::setApplicationDisplayName(QStringLiteral("Marlow 2"));
    return 0;
}
