// The main window's relayout on resizing: the preview fit, the centred controls of the
// Schedule page and the Tools tabs, the chart picture and the splitter of the player-file
// page. The anchoring of every other control is done by the pages' Anchors.
//
// The relayout looks its controls up by name on every run; a control whose page does not
// exist yet is passed over.

#include "app/relayoutrules.h"
#include "app/window1.h"

#include <QImage>

namespace marlow2 {

void Window1::Event_Resizing()
{
    allResizing();
    auto *fileList = findChild<QWidget *>(QStringLiteral("FileList"));
    auto *horizSplit = findChild<QWidget *>(QStringLiteral("horizSplit"));
    if (fileList && horizSplit && horizSplit->parentWidget() == fileList->parentWidget()) {
        horizSplit->move(horizSplit->x(), fileList->y() + fileList->height());
        if (localPortListbox->parentWidget() == horizSplit->parentWidget())
            localPortListbox->move(localPortListbox->x(), horizSplit->y() + horizSplit->height() + 1);
    }
    Q_EMIT resizing();
}

void Window1::Event_Resized()
{
    allResizing();
    Q_EMIT resized();
}

void Window1::allResizing()
{
    // 1. Preview fit: the player's corner stays; its size follows the room and the ratio.
    if (auto *player = findChild<QWidget *>(QStringLiteral("MoviePlayer1"))) {
        if (const std::optional<QSize> size = previewFit(frame->width(), frame->height(), aspectRatio))
            player->resize(*size);
    }

    // 2. Centring: Left in window coordinates, turned into the control's parent's.
    for (const CentredControl &c : kCentredControls) {
        auto *control = findChild<QWidget *>(QString::fromLatin1(c.name));
        if (!control || !control->parentWidget())
            continue;
        const QWidget *panel = c.panel == CentringPanel::PagePanel1 ? static_cast<QWidget *>(PagePanel1)
                                                                    : static_cast<QWidget *>(TabPanel2);
        const int left = centredLeft(panel->width(), c.offset);
        const int parentLeft = control->parentWidget() == frame
            ? 0
            : control->parentWidget()->mapTo(frame, QPoint(0, 0)).x();
        control->move(left - parentLeft, control->y());
    }

    // 3. Chart picture: a new blank picture of the chart canvas's size.
    if (auto *chartCanvas = findChild<QWidget *>(QStringLiteral("chartCanvas"))) {
        picBuffer = QImage(chartCanvas->size(), QImage::Format_ARGB32);
        picBuffer.fill(Qt::transparent);
    }
}

} // namespace marlow2
