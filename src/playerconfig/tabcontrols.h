#pragma once

// Small constructors for the controls of the two settings tabs: each makes a control of
// the tab's kind with the text and font the layout gives it and places it, in window
// coordinates, on the anchored container parent.

#include "ui/anchors.h"

#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace marlow2::tabcontrols {

// Text size in points of the layout (72-dpi pixels); 0 keeps the default size.
void setTextSize(QWidget *control, int points, bool bold = false);

// A static text: left aligned, one line, black, not selectable. It shows the background
// of the tab it stands on.
QLabel *staticText(QWidget *parent, const QString &text, const QRect &geometry, Locks locks,
                   int points = 0, bool bold = false);
// A separator line across geometry.
QFrame *separator(QWidget *parent, const QRect &geometry, Locks locks);
// A canvas that shows its backdrop picture from the resources.
QLabel *canvas(QWidget *parent, const QString &picture, const QRect &geometry, Locks locks);
// A single-line text field with a border, black on white, left aligned.
QLineEdit *textField(QWidget *parent, const QString &text, const QRect &geometry, Locks locks);

// Return or Enter anywhere on page clicks button while it is the default button
// (QPushButton::isDefault), shown and enabled; setDefault turns this on and off.
void addDefaultButtonKeys(QWidget *page, QPushButton *button);
// Makes button the default button of page, with the keys above.
void makeDefaultButton(QWidget *page, QPushButton *button);

// Places control on parent's anchoring at geometry (window coordinates).
void place(QWidget *parent, QWidget *control, const QRect &geometry, Locks locks);

} // namespace marlow2::tabcontrols
