/*
 * Turns key and mouse events into signals for the page: a four-digit field that reports each key
 * and a picture label that reports pointer moves, exit, press and release. Neither control acts on
 * these events itself beyond passing keys on to the line edit.
 */
#include "playlist/playlistwidgets.h"

#include "ui/pictures.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace marlow2 {

NumberField::NumberField(const QString &text, QWidget *parent)
    : QLineEdit(text, parent)
{
    // The validator is parented to the field, which then owns it. It allows zero to four digits,
    // so an empty field is accepted while typing.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), this));
    setAlignment(Qt::AlignCenter);
}

void NumberField::keyPressEvent(QKeyEvent *event)
{
    // The signal goes out before the line edit handles the key, so listeners run before the text
    // changes. Keys that edit nothing, such as arrows, raise it as well.
    Q_EMIT keyDown();
    QLineEdit::keyPressEvent(event);
}

PictureControl::PictureControl(QWidget *parent)
    : QLabel(parent)
{
    // Tracking lets mouseMove fire without a button held.
    setMouseTracking(true);
    setAlignment(Qt::AlignCenter);
}

void PictureControl::setPictureName(const QString &name)
{
    // A repeated name skips reloading the pixmap.
    if (name == m_pictureName)
        return;
    m_pictureName = name;
    setPixmap(Pictures::get(name));
}

void PictureControl::mouseMoveEvent(QMouseEvent *event)
{
    Q_EMIT mouseMove();
    // Accepting without calling the base keeps the event from reaching the parent.
    event->accept();
}

void PictureControl::leaveEvent(QEvent *event)
{
    Q_EMIT mouseExit();
    QLabel::leaveEvent(event);
}

void PictureControl::mousePressEvent(QMouseEvent *event)
{
    // The control claims the click, so that the release reaches it.
    Q_EMIT mouseDown();
    event->accept();
}

void PictureControl::mouseReleaseEvent(QMouseEvent *event)
{
    Q_EMIT mouseUp();
    event->accept();
}

} // namespace marlow2
