#pragma once

// ChooseBox: the player-series chooser, the program's default window. At every start the
// operator picks the series the program serves for the whole run: Kipra, Lurna, Nerka or
// Rokta. The chooser stays alive, hidden, for the whole run and holds the four series
// flags that the rest of the program reads.
//
// It cannot be closed before a series is chosen (no close button, Escape ignored, and a
// close asked by the window manager refused); afterwards the main window's close closes
// it through closeForQuit().

#include "app/window1.h"

#include <QDialog>
#include <QPixmap>

class QLabel;
class QPushButton;

namespace marlow2 {

class App;

class ChooseBox : public QDialog
{
    Q_OBJECT
public:
    explicit ChooseBox(App *app, QWidget *parent = nullptr);

    // The series flags: all false before the choice, exactly one true after it.
    bool kiprabol = false;
    bool lurnabol = false;
    bool nerkaBol = false;
    bool roktaBol = false;
    // Show the About box at start-up (from the options file).
    bool showAbortBool = true;

    PlayerSeries series() const;
    // The text the choice of series gives the remote tab's playerLabel ("Player: Kipra" ...).
    static QString playerLabelText(PlayerSeries series);
    bool chosen() const { return series() != PlayerSeries::None; }

    QPushButton *kipraButton = nullptr;
    QPushButton *lurnaButton = nullptr;
    QPushButton *nerkaButton = nullptr;
    QPushButton *roktaButton = nullptr;
    QLabel *StaticText1 = nullptr;
    QLabel *Canvas1 = nullptr;
    // The name of the picture Canvas1 shows.
    QString canvasPicture() const { return m_canvasPicture; }

    // The open step: shows the main window and the chooser, reads the options file and
    // shows the About box when "Show at startup" is set.
    void Event_Open();
    // Closes the chooser even before a choice (the main window is closing).
    void closeForQuit();

    void kipraButton_Action();
    void lurnaButton_Action();
    void nerkaButton_Action();
    void roktaButton_Action();
    void Event_MouseExit();

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(PlayerSeries series);
    void setCanvasPicture(const QString &name);
    QPushButton *seriesButton(const char *name, const QString &caption, int left);

    App *m_app;
    QString m_canvasPicture;
    bool m_forceClose = false;
};

} // namespace marlow2
