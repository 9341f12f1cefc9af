#pragma once

// Typing into a field as the operator does: the focus in the field, its text selected, then
// one key at a time. The field must keep the focus and stay enabled after every key (a field
// that lost them would pass the next key, Return too, to another control). Callers check
// QTest::currentTestFailed() afterwards.

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace marlow2::test {

inline void typeOver(QLineEdit *edit, const QString &typed)
{
    edit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    edit->selectAll();
    for (const QChar c : typed) {
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QCOMPARE(QApplication::focusWidget(), edit);
        QVERIFY(edit->isEnabled());
    }
    QCOMPARE(edit->text(), typed);
}

} // namespace marlow2::test
