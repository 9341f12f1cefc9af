#pragma once

// OctetField: a text field for one decimal octet of an IPv4 address. Four of them, with a
// "." label between neighbours, make one address field (the sync settings tab, the remote
// tab, the connect dialog).
//
// - Entry: digits only, at most three; every other character (the "." included) is refused.
// - Range check: on the release of any key in the field, a value above 255 shows
//   "Out of range. Must be between 0 and 255." and then empties the field. An empty field
//   counts as 0. Texts set by code run no check.
// - "." moves the keyboard focus to the next field of the address and selects all its
//   text; backspace in a field that is already empty moves the focus to the previous field
//   (without selecting). The first field has no previous and the last no next field.
//   The key itself then goes to the field where it was typed, which refuses the "." and
//   has nothing to delete.
//
// The field's own edits are reported by QLineEdit::textEdited, as for any text field.

#include <QLineEdit>
#include <QList>
#include <QPointer>

namespace marlow2 {

class OctetField : public QLineEdit
{
    Q_OBJECT
public:
    explicit OctetField(QWidget *parent = nullptr);

    OctetField *nextField() const { return m_next; }
    OctetField *previousField() const { return m_previous; }
    void setNextField(OctetField *field) { m_next = field; }
    void setPreviousField(OctetField *field) { m_previous = field; }

    // Makes fields, left to right, the octets of one address.
    static void linkAddress(const QList<OctetField *> &fields);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    QPointer<OctetField> m_next;
    QPointer<OctetField> m_previous;
};

} // namespace marlow2
