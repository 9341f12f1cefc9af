#pragma once

// The connect dialog filled in by keyboard, as the operator does: the address 127.0.0.1,
// the port, the user name and the password. The caller presses Connect.

#include "playerfiles/connectwin.h"
#include "ui/octetfield.h"

#include <QLineEdit>
#include <QTest>

namespace marlow2::test {

inline void typeConnection(ConnectWin *c, int port, const QString &user, const QString &password)
{
    for (OctetField *f : { c->ftpIPText1, c->ftpIPText2, c->ftpIPText3, c->ftpIPText4 })
        f->clear();
    QTest::keyClicks(c->ftpIPText1, QStringLiteral("127."));
    QTest::keyClicks(c->ftpIPText2, QStringLiteral("0."));
    QTest::keyClicks(c->ftpIPText3, QStringLiteral("0."));
    QTest::keyClicks(c->ftpIPText4, QStringLiteral("1"));
    c->PortField->selectAll();
    QTest::keyClicks(c->PortField, QString::number(port));
    c->UserField->selectAll();
    QTest::keyClicks(c->UserField, user);
    QTest::keyClicks(c->PassField, password);
}

} // namespace marlow2::test
