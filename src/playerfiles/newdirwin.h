#pragma once

// newDIRwin: the small floating window in which the operator names a new folder on the
// sync server. OK asks the connection to make it; the window stays open until that
// operation completes (the page closes it then). One shared instance at a time.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace marlow2 {

class Shell;

class newDIRwin : public QDialog
{
    Q_OBJECT
public:
    explicit newDIRwin(Shell *window);

    QLabel *StaticText1 = nullptr;
    QLineEdit *dirTextField = nullptr;
    QPushButton *OKPushButton = nullptr;

    void dirTextField_TextChange();
    void OKPushButton_Action();

private:
    Shell *m_w;
};

} // namespace marlow2
