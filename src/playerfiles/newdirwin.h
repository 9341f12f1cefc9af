#pragma once

// newDIRwin: the small floating window in which the operator names a new folder on the
// sync server. OK asks the connection to make it; the window stays open until that
// operation completes (the page closes it then). One shared instance at a time.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace marlow2 {

class Window1;

class newDIRwin : public QDialog
{
    Q_OBJECT
public:
    explicit newDIRwin(Window1 *window);

    QLabel *StaticText1 = nullptr;
    QLineEdit *dirTextField = nullptr;
    QPushButton *OKPushButton = nullptr;

    void dirTextField_TextChange();
    void OKPushButton_Action();

private:
    Window1 *m_w;
};

} // namespace marlow2
