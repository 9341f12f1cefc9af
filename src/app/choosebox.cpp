/*
 * The start-up chooser where the operator picks one of four player series. Each button made by
 * seriesButton has this dialog as its event filter, so hovering a button swaps the centre picture,
 * and leaving the dialog puts the logo back. A click goes through choose(), which sets one series
 * flag, hides the chooser and pushes that series' texts into the main window before activating it.
 * Event_Open shows the main window, then the chooser over it, then reads the options file. reject
 * and closeEvent refuse to close until a series is chosen or closeForQuit has set m_forceClose.
 */
#include "app/choosebox.h"

#include "app/aboutbox.h"
#include "app/app.h"
#include "app/startupprofile.h"
#include "app/window1.h"
#include "network/devicetools.h"
#include "ui/pictures.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>

namespace marlow2 {

namespace {
// What each series sets: the remote-command prefix, the bottom bar's text and the remote
// tab's label.
struct SeriesTexts
{
    PlayerSeries series;
    const char *headed;
    const char *playerText;
    const char *playerLabel;
};

// Finds the row by a linear scan; a value not in the table, such as PlayerSeries::None, falls
// through to the last row, so the returned reference always points into the static table.
const SeriesTexts &seriesTexts(PlayerSeries series)
{
    static const SeriesTexts table[] = {
        { PlayerSeries::Kipra, "", "Player : Kipra Series", "Player: Kipra" },
        { PlayerSeries::Lurna, "", "Player : Lurna Series", "Player: Lurna" },
        { PlayerSeries::Nerka, "", "Player : Nerka Series", "Player: Nerka" },
        { PlayerSeries::Rokta, "ZKCMD", "Player : Rokta Series", "Player: Rokta" },
    };
    for (const SeriesTexts &row : table) {
        if (row.series == series)
            return row;
    }
    // The fallback row is Rokta's.
    return table[3];
}

// Maps a watched object back to its picture by comparing pointers with the box's four buttons; any
// other object gets nullptr, and eventFilter then leaves the canvas alone.
const char *pictureFor(const QObject *button, const ChooseBox *box)
{
    if (button == box->kipraButton)
        return "Tarkel.png";
    if (button == box->lurnaButton)
        return "Ulkan.png";
    if (button == box->nerkaButton)
        return "Penra.png";
    if (button == box->roktaButton)
        return "Rokta.png";
    return nullptr;
}
} // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar without a close button.
ChooseBox::ChooseBox(App *app, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_app(app)
{
    setObjectName(QStringLiteral("ChooseBox"));
    setWindowTitle(QStringLiteral("Marlow 2"));
    // The size is fixed because every child below is placed at absolute coordinates.
    setFixedSize(550, 210);
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(false);

    // The buttons share y 159 and a width of 94, at lefts 59, 171, 284 and 397, which leaves gaps
    // of 18 to 19 px between them.
    kipraButton = seriesButton("kipraButton", QStringLiteral("Kipra Series"), 59);
    lurnaButton = seriesButton("lurnaButton", QStringLiteral("Lurna Series"), 171);
    nerkaButton = seriesButton("nerkaButton", QStringLiteral("Nerka Series"), 284);
    roktaButton = seriesButton("roktaButton", QStringLiteral("Rokta Series"), 397);
    connect(kipraButton, &QPushButton::clicked, this, &ChooseBox::kipraButton_Action);
    connect(lurnaButton, &QPushButton::clicked, this, &ChooseBox::lurnaButton_Action);
    connect(nerkaButton, &QPushButton::clicked, this, &ChooseBox::nerkaButton_Action);
    connect(roktaButton, &QPushButton::clicked, this, &ChooseBox::roktaButton_Action);

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("Separator1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(20, 117, 510, 2);

    StaticText1 = new QLabel(QStringLiteral("Please choose the media player"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    QFont font = StaticText1->font();
    font.setBold(true);
    font.setPixelSize(12);
    StaticText1->setFont(font);
    StaticText1->setAlignment(Qt::AlignCenter);
    QPalette white = StaticText1->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    StaticText1->setPalette(white);
    StaticText1->setGeometry(100, 127, 350, 20);

    Canvas1 = new QLabel(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    // A 100-px canvas at x 225 is centred on the 550-px dialog, since 225 + 50 = 275.
    Canvas1->setGeometry(225, 11, 100, 100);
    Canvas1->setAlignment(Qt::AlignCenter);
    // The canvas starts on the logo, which Event_MouseExit restores later.
    setCanvasPicture(QStringLiteral("marlowLogo100.png"));
}

// With NoFocus and autoDefault off, no series button becomes the default, so Return cannot pick a
// series. Mouse tracking lets the filter see MouseMove without a pressed button.
QPushButton *ChooseBox::seriesButton(const char *name, const QString &caption, int left)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(QString::fromUtf8(name));
    button->setGeometry(left, 159, 94, 22);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setMouseTracking(true);
    button->installEventFilter(this);
    return button;
}

QString ChooseBox::playerLabelText(PlayerSeries series)
{
    return QString::fromUtf8(seriesTexts(series).playerLabel);
}

// Returns the first flag that is set, in the order Kipra, Lurna, Nerka, Rokta, and None when no
// flag is set, which chosen() relies on.
PlayerSeries ChooseBox::series() const
{
    if (kiprabol)
        return PlayerSeries::Kipra;
    if (lurnabol)
        return PlayerSeries::Lurna;
    if (nerkaBol)
        return PlayerSeries::Nerka;
    if (roktaBol)
        return PlayerSeries::Rokta;
    return PlayerSeries::None;
}

// The main window is shown first so that the chooser, shown and raised after it, lies on top.
void ChooseBox::Event_Open()
{
    Window1 *w = m_app->window1();
    w->show();
    startupprofile::mark("main window: show");
    // The chooser comes up over the main window, which takes no input meanwhile.
    show();
    raise();
    activateWindow();
    startupprofile::mark("chooser: show");
    // The options file is read before showAbortBool is tested, since that flag takes its value
    // from this file.
    w->openDatFile(QStringLiteral("options.dat"));
    startupprofile::mark("options file");
    if (showAbortBool) {
        // The box is ticked before it is shown, so that an untick made in it is kept.
        AboutBox *about = m_app->aboutBox();
        about->showAbortCheckBox->setChecked(true);
        about->show();
        about->raise();
        about->activateWindow();
    }
}

// Runs once: after a choice, later clicks return at once. The chooser is hidden before the flags
// and texts change.
void ChooseBox::choose(PlayerSeries chosenSeries)
{
    if (chosen())
        return;
    hide();
    switch (chosenSeries) {
    case PlayerSeries::Kipra:
        kiprabol = true;
        break;
    case PlayerSeries::Lurna:
        lurnabol = true;
        break;
    case PlayerSeries::Nerka:
        nerkaBol = true;
        break;
    case PlayerSeries::Rokta:
        roktaBol = true;
        break;
    case PlayerSeries::None:
        // None sets no flag and returns before the main window is touched.
        return;
    }
    Window1 *w = m_app->window1();
    const SeriesTexts &texts = seriesTexts(chosenSeries);
    // Only Rokta's row sets a non-empty prefix here.
    w->networkState().headed = QString::fromUtf8(texts.headed);
    w->playerTextLabel()->setText(QString::fromUtf8(texts.playerText));
    // The remote tab's label; a tab built later takes it then (Window1::buildToolsTabs).
    if (w->toolsTabsBuilt())
        w->deviceTools()->playerLabel->setText(QString::fromUtf8(texts.playerLabel));
    // The main window is raised and activated only if it is visible after Win1Activate.
    w->Win1Activate();
    if (w->isVisible()) {
        w->raise();
        w->activateWindow();
    }
}

void ChooseBox::kipraButton_Action()
{
    choose(PlayerSeries::Kipra);
}
void ChooseBox::lurnaButton_Action()
{
    choose(PlayerSeries::Lurna);
}
void ChooseBox::nerkaButton_Action()
{
    choose(PlayerSeries::Nerka);
}
void ChooseBox::roktaButton_Action()
{
    choose(PlayerSeries::Rokta);
}

void ChooseBox::setCanvasPicture(const QString &name)
{
    // Assign only when it changes; a missing picture shows nothing.
    if (m_canvasPicture == name && !Canvas1->pixmap().isNull())
        return;
    // The pixmap is set only after the name is stored, so canvasPicture() names the requested
    // picture even when Pictures::get finds nothing.
    m_canvasPicture = name;
    Canvas1->setPixmap(Pictures::get(name));
}

void ChooseBox::Event_MouseExit()
{
    setCanvasPicture(QStringLiteral("marlowLogo100.png"));
}

// Leaving the dialog brings back the logo that button hovering replaced.
void ChooseBox::leaveEvent(QEvent *event)
{
    QDialog::leaveEvent(event);
    Event_MouseExit();
}

// Enter and MouseMove both set the picture; the repeat check in setCanvasPicture makes each
// further move cheap. The event is always passed on, never consumed.
bool ChooseBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        if (const char *picture = pictureFor(watched, this))
            setCanvasPicture(QString::fromUtf8(picture));
    }
    return QDialog::eventFilter(watched, event);
}

void ChooseBox::reject()
{
    // Escape does not dismiss the chooser: the only ways on are the four series buttons.
    if (m_forceClose)
        QDialog::reject();
}

// The flag is set before close() so that closeEvent, and reject if reached, let the close through.
void ChooseBox::closeForQuit()
{
    m_forceClose = true;
    close();
}

// A close is refused while no series is chosen unless closeForQuit forced it.
void ChooseBox::closeEvent(QCloseEvent *event)
{
    if (!chosen() && !m_forceClose) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
    // Closed while the main window is not visible: the application ends.
    if (!m_app->hasWindow1() || !m_app->window1()->isVisible())
        m_app->quit();
}

// The backdrop is stretched over the whole dialog, with a flat colour when the picture cannot be
// loaded; the base paint runs afterwards.
void ChooseBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QPixmap backdrop = Pictures::get(QStringLiteral("macBG.jpg"));
    if (!backdrop.isNull())
        painter.drawPixmap(rect(), backdrop);
    else
        painter.fillRect(rect(), QColor(0x2b, 0x3a, 0x55));
    QDialog::paintEvent(event);
}

} // namespace marlow2
