#pragma once

// DatalogState: the Datalog Reader's folder, chart picture and reports, owned by the main
// window (Window1::datalogState()) and handed to the datalog page.

#include <QImage>
#include <QString>

namespace marlow2 {

struct DatalogState
{
    // The Datalog chart's picture, drawn into and painted from at every step of its hour
    // slider: premultiplied, the format Qt does both in fastest.
    QImage picBuffer;
    static constexpr QImage::Format kPicBufferFormat = QImage::Format_ARGB32_Premultiplied;
    // The folder open (with a closing '/'), empty when none.
    QString FolderAbsPath;
    // The name of the log on show, from which a CSV export's name is made.
    QString csvName;
    // The chart's bars are drawn in new colours at the next paint.
    bool chartColorBool = false;
    // A wrongly named file was reported for the folder open.
    bool inLogErrorBool = false;
};

} // namespace marlow2
