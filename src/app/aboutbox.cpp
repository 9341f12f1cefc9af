/*
 * Builds the About dialog as a fixed-size white window whose labels, pictures, check box, OK
 * button, rule and web link sit at absolute positions. The helpers text() and canvas() make each
 * child label, parent it to the dialog and place it at the given rectangle. App::aboutBox()
 * constructs the dialog once and then calls Event_Open(), which overrides the check box's default
 * with the chooser's showAbortBool. OK only hides the dialog, so the object and its check box
 * state last until App deletes it.
 */
#include "app/aboutbox.h"

#include "ui/fonts.h"
#include "app/app.h"
#include "app/choosebox.h"
#include "app/linklabel.h"
#include "ui/pictures.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace marlow2 {

// The customize hint with only the title hint leaves a title bar without the window system's
// close, minimise and maximise buttons, so OK is the way to dismiss it.
AboutBox::AboutBox(App *app, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_app(app)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(560, 444);
    setWindowModality(Qt::ApplicationModal);
    // Without auto-fill the palette's Window colour is not painted behind the children, and the
    // white background would not show.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    text(QStringLiteral("Marlow"), QRect(207, 8, 174, 24), 18, true);
    text(QStringLiteral("\u00A9 2024 The Marlow 2 developers"), QRect(177, 53, 258, 24), 12, false);
    text(QStringLiteral("Version 2.02 (04)"), QRect(215, 32, 174, 23), 12, false);
    canvas(QStringLiteral("MRL2Logos"), QRect(128, 8, 64, 64));
    // The red "2" is a separate label placed to the right of "Marlow" so only that digit takes the
    // red palette.
    QLabel *two = text(QStringLiteral("2"), QRect(262, 8, 174, 24), 18, true);
    QPalette red = two->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    two->setPalette(red);

    showAbortCheckBox = new QCheckBox(QStringLiteral("Show at startup"), this);
    showAbortCheckBox->setObjectName(QStringLiteral("showAbortCheckBox"));
    showAbortCheckBox->setGeometry(20, 414, 125, 20);
    // A default only; Event_Open(), which App::aboutBox() calls right after construction, replaces
    // it with the chooser's value.
    showAbortCheckBox->setChecked(true);

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(460, 414, 80, 20);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &AboutBox::okButton_Action);

    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(0, 405, 560, 4);

    text(QStringLiteral("For Kipra, Lurna, Nerka and Rokta players"), QRect(16, 84, 520, 28), 19, true);
    text(QStringLiteral("- Custom playlists\n"
                        "- Interactive videos and questionnaires\n"
                        "- Scheduling by date, time and recurrence\n"
                        "- RS-232 and barcode control functions\n"
                        "- Deployment locally or over the network\n"
                        "- Datalog reading and analysis"),
        QRect(20, 120, 298, 95), 12, false, Qt::AlignLeft | Qt::AlignTop);
    text(QStringLiteral("Plan - Schedule - Deploy"), QRect(16, 231, 383, 21), 16, true,
        Qt::AlignLeft | Qt::AlignTop);
    text(QStringLiteral("The user guide and more about the players\nare on our web page:"),
        QRect(16, 255, 317, 34), 12, false, Qt::AlignLeft | Qt::AlignTop);
    text(QStringLiteral("Retail displays - Museums and exhibitions - Trade shows"), QRect(14, 338, 531, 21),
        12, false);
    text(QStringLiteral("Hotel lobbies - Information kiosks - Classrooms"), QRect(43, 360, 473, 21), 12,
        false);

    LinkLabel4 = new LinkLabel(this);
    LinkLabel4->setObjectName(QStringLiteral("LinkLabel4"));
    LinkLabel4->setGeometry(56, 293, 446, 20);
    // The same string serves as the shown text and the target of the link.
    LinkLabel4->setText(webPage());
    LinkLabel4->setLinkUrl(webPage());
    QFont linkFont = LinkLabel4->font();
    linkFont.setBold(true);
    linkFont.setPixelSize(16);
    LinkLabel4->setFont(linkFont);
    LinkLabel4->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LinkLabel4->setLinkBehavior(0);
    LinkLabel4->setLinkColor(QColor(56, 95, 133));
    LinkLabel4->setHoverLinkColor(QColor(56, 95, 133));
    LinkLabel4->setVisitedLinkColor(QColor(128, 0, 128));
    LinkLabel4->setShowHandCursor(true);
    LinkLabel4->setLinkHover(false);
    LinkLabel4->setLinkVisited(false);
    LinkLabel4->Event_Open();

    canvas(QStringLiteral("werra"), QRect(345, 115, 198, 166));
}

QLabel *AboutBox::text(
    const QString &content, const QRect &geometry, int pixelSize, bool bold, Qt::Alignment alignment)
{
    auto *label = new QLabel(content, this);
    // Plain text keeps any markup-like characters in the content from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    setPixelFont(label, pixelSize, bold);
    label->setAlignment(alignment);
    label->setGeometry(geometry);
    QPalette p = label->palette();
    // Black text is set explicitly so it stays readable on the white window background whatever
    // palette the label inherits.
    p.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(p);
    return label;
}

QLabel *AboutBox::canvas(const QString &picture, const QRect &geometry)
{
    auto *label = new QLabel(this);
    label->setGeometry(geometry);
    label->setPixmap(Pictures::get(picture));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void AboutBox::Event_Open()
{
    // chooseBox() creates the chooser if it does not exist yet, so this call never finds it
    // missing.
    showAbortCheckBox->setChecked(m_app->chooseBox()->showAbortBool);
}

void AboutBox::okButton_Action()
{
    // Hiding rather than closing keeps the object alive, so the next About command reshows it with
    // the check box as the operator left it.
    hide();
}

} // namespace marlow2
