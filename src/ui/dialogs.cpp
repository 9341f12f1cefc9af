#include "ui/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

namespace marlow2 {

namespace {

Dialogs *g_dialogs = nullptr;

QMessageBox::Icon toQt(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::None:
        return QMessageBox::NoIcon;
    case Dialogs::Icon::Information:
        return QMessageBox::Information;
    case Dialogs::Icon::Caution:
        return QMessageBox::Warning;
    case Dialogs::Icon::Stop:
        return QMessageBox::Critical;
    case Dialogs::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// The extensions that a filter names, without their dots: "Play List Files (*.pll *.PLL)"
// gives pll and PLL.
QStringList filterExtensions(const QString &filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    QStringList extensions;
    for (const QRegularExpressionMatch &m : pattern.globalMatch(filter))
        extensions.append(m.captured(1));
    return extensions;
}

// The save dialog: a typed name that does not end with one of the file type's extensions
// (in any letter case) gets the first one, also when the name holds a dot of its own
// ("Spring.Show" is saved as "Spring.Show.pll"). The name is completed before the dialog
// accepts it, so its question about replacing a file asks about the file really written.
// A typed ".." or a typed folder is no file name: the dialog moves into that folder.
class SaveFileDialog : public QFileDialog
{
public:
    SaveFileDialog(QWidget *parent, const Dialogs::FileRequest &r)
        : QFileDialog(parent, r.title, r.folder, r.filter)
        , m_extensions(filterExtensions(r.filter))
    {
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (name && files.size() == 1 && !m_extensions.isEmpty() && !namesFolder(name->text(), files.first())
            && !hasExtension(files.first()))
            name->setText(files.first() + u'.' + m_extensions.first());
        QFileDialog::accept();
    }

private:
    static bool namesFolder(const QString &typed, const QString &path)
    {
        return typed == QLatin1String("..") || QFileInfo(path).isDir();
    }

    bool hasExtension(const QString &path) const
    {
        const QString name = QFileInfo(path).fileName();
        for (const QString &extension : m_extensions) {
            if (name.endsWith(u'.' + extension, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }

    QStringList m_extensions;
};

QFileDialog *makeFileDialog(QWidget *parent, Dialogs::FileMode mode, const Dialogs::FileRequest &r)
{
    QFileDialog *dialog = mode == Dialogs::FileMode::Save ? new SaveFileDialog(parent, r)
                                                          : new QFileDialog(parent, r.title, r.folder, r.filter);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    switch (mode) {
    case Dialogs::FileMode::Open:
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case Dialogs::FileMode::Save:
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        if (!r.suggestedName.isEmpty())
            dialog->selectFile(r.suggestedName);
        break;
    case Dialogs::FileMode::Folder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
        break;
    }
    if (!r.acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, r.acceptLabel);
    return dialog;
}

} // namespace

Dialogs &Dialogs::instance()
{
    static Dialogs real;
    return g_dialogs ? *g_dialogs : real;
}

void Dialogs::setInstance(Dialogs *dialogs)
{
    g_dialogs = dialogs;
}

int Dialogs::showMessage(QWidget *parent, const MessageRequest &request)
{
    QMessageBox box(parent);
    box.setWindowTitle(request.title.isEmpty() ? QStringLiteral("Marlow 2") : request.title);
    box.setIcon(toQt(request.icon));
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    box.setInformativeText(request.informative);
    // The informative text is auto-detected as rich text by Qt; make it plain as well.
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    // A line that is a path (it starts with "/") is laid out whole, never broken at a blank
    // or a "/": its label is made wide enough for it, within the screen.
    for (const char *name : { "qt_msgbox_label", "qt_msgbox_informativelabel" }) {
        auto *label = box.findChild<QLabel *>(QLatin1String(name));
        if (!label)
            continue;
        int widest = 0;
        const QFontMetrics metrics(label->font());
        for (const QString &line : label->text().split(u'\n')) {
            if (line.startsWith(u'/'))
                widest = qMax(widest, metrics.horizontalAdvance(line) + 2 * metrics.averageCharWidth());
        }
        const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
        const int limit = screen ? screen->availableGeometry().width() * 3 / 4 : widest;
        if (widest > 0)
            label->setMinimumWidth(qMin(widest, limit));
    }
    QList<QPushButton *> buttons;
    for (int i = 0; i < request.buttons.size(); ++i) {
        // The first button is the action; later ones keep their place from left to right.
        const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
            : i == request.escapeButton             ? QMessageBox::RejectRole
                                                    : QMessageBox::DestructiveRole;
        buttons.append(box.addButton(request.buttons.at(i), role));
    }
    if (request.defaultButton >= 0 && request.defaultButton < buttons.size())
        box.setDefaultButton(buttons.at(request.defaultButton));
    if (request.escapeButton >= 0 && request.escapeButton < buttons.size())
        box.setEscapeButton(buttons.at(request.escapeButton));
    else if (buttons.size() == 1)
        box.setEscapeButton(buttons.first());
    box.exec();
    return int(buttons.indexOf(qobject_cast<QPushButton *>(box.clickedButton())));
}

QString Dialogs::chooseFile(QWidget *parent, FileMode mode, const FileRequest &request)
{
    QPointer<QFileDialog> dialog = makeFileDialog(parent, mode, request);
    QString chosen;
    if (dialog->exec() == QDialog::Accepted && dialog)
        chosen = dialog->selectedFiles().value(0);
    delete dialog.data();
    return chosen;
}

void Dialogs::chooseFileSheet(
    QWidget *parent, FileMode mode, const FileRequest &request, std::function<void(const QString &)> done)
{
    QFileDialog *dialog = makeFileDialog(parent, mode, request);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int result) {
        const QString chosen = result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
        if (done)
            done(chosen);
    });
    dialog->open();
}

void Dialogs::beep()
{
    QApplication::beep();
}

void Dialogs::message(
    QWidget *parent, const QString &text, const QString &informative, Icon icon, const QString &title)
{
    MessageRequest r;
    r.title = title;
    r.text = text;
    r.informative = informative;
    r.icon = icon;
    showMessage(parent, r);
}

int Dialogs::saveDontSaveCancel(QWidget *parent, const QString &text, const QString &informative)
{
    MessageRequest r;
    r.text = text;
    r.informative = informative;
    r.icon = Icon::Caution;
    r.buttons = { QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel") };
    r.defaultButton = 0;
    r.escapeButton = 2;
    const int pressed = showMessage(parent, r);
    return pressed >= 0 ? pressed + 1 : 3;
}

int Dialogs::saveDontSave(QWidget *parent, const QString &text, const QString &informative)
{
    MessageRequest r;
    r.text = text;
    r.informative = informative;
    r.icon = Icon::Caution;
    r.buttons = { QStringLiteral("Save"), QStringLiteral("Don't Save") };
    r.defaultButton = 0;
    r.escapeButton = -1;
    const int pressed = showMessage(parent, r);
    return pressed >= 0 ? pressed + 1 : 0;
}

bool Dialogs::question(
    QWidget *parent, const QString &text, const QString &informative, const QString &yes, const QString &no)
{
    MessageRequest r;
    r.text = text;
    r.informative = informative;
    r.icon = Icon::Question;
    r.buttons = { yes, no };
    r.defaultButton = 0;
    r.escapeButton = 1;
    return showMessage(parent, r) == 0;
}

} // namespace marlow2
