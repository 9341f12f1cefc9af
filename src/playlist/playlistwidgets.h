#pragma once

// Small controls of the Edit Playlist page.

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

class QToolButton;

#include "ui/updownarrows.h"

namespace marlow2 {

// A number field with the mask "####": at most four digits and nothing else may be typed
// (code may set any text; the page's field rules correct it). keyDown() is raised for
// every key pressed in the field, before the field handles it.
class NumberField : public QLineEdit
{
    Q_OBJECT
public:
    explicit NumberField(const QString &text, QWidget *parent = nullptr);

Q_SIGNALS:
    void keyDown();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// A picture that reports the pointer: moved over it, left it, pressed and released on it.
class PictureControl : public QLabel
{
    Q_OBJECT
public:
    explicit PictureControl(QWidget *parent = nullptr);

    // The name of the picture shown (as given to setPictureName).
    QString pictureName() const { return m_pictureName; }
    void setPictureName(const QString &name);

Q_SIGNALS:
    void mouseMove();
    void mouseExit();
    void mouseDown();
    void mouseUp();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_pictureName;
};

} // namespace marlow2
