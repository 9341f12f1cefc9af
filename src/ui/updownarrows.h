#pragma once

// Up/down arrows beside a number field: two small arrow buttons stacked, reporting a
// press on the upper one as up() and on the lower one as down(), repeating while held.
// The buttons never take the keyboard focus; the control itself takes none unless its
// owner gives it a focus policy, and then answers the Up and Down keys too.

#include <QWidget>

class QToolButton;

namespace marlow2 {

class UpDownArrows : public QWidget
{
    Q_OBJECT
public:
    explicit UpDownArrows(QWidget *parent = nullptr);

    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

Q_SIGNALS:
    void up();
    void down();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QToolButton *m_up;
    QToolButton *m_down;
};

} // namespace marlow2
