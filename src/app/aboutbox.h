#pragma once

// AboutBox: the About window: the product's name and version, a copyright line, what the
// product does, a link to its web page and the check box "Show at startup", whose state
// the options file keeps for the next start. OK only hides the window, so the check box
// keeps the operator's choice for the rest of the run.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace marlow2 {

class App;
class LinkLabel;

class AboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit AboutBox(App *app, QWidget *parent = nullptr);

    // The product web page (a placeholder address of our own).
    static QString webPage() { return QStringLiteral("www.marlow2.example"); }

    QCheckBox *showAbortCheckBox = nullptr;
    QPushButton *okButton = nullptr;
    LinkLabel *LinkLabel4 = nullptr;

    // The open step: the check box takes the chooser's showAbortBool.
    void Event_Open();
    void okButton_Action();

private:
    QLabel *text(const QString &content, const QRect &geometry, int pixelSize, bool bold,
        Qt::Alignment alignment = Qt::AlignHCenter | Qt::AlignTop);
    QLabel *canvas(const QString &picture, const QRect &geometry);

    App *m_app;
};

} // namespace marlow2
