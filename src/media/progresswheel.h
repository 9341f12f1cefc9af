#pragma once

// A small spinning wheel that shows that work is going on; it turns only while shown.

#include <QTimer>
#include <QWidget>

namespace marlow2 {

class ProgressWheel : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressWheel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_timer;
    int m_step = 0;
};

} // namespace marlow2
