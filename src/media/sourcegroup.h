#pragma once

// The Source group of the Edit Playlist page: the places list, the path line, the file
// browser, and the progress wheel shown while a folder is read.

#include <QGroupBox>
#include <QString>

#include <functional>

class QLabel;
class QTreeWidget;

namespace marlow2 {

class ProgressWheel;
class VolumeBrowser;

class SourceGroup : public QGroupBox
{
    Q_OBJECT
public:
    // page: the Edit Playlist page; the group and the wheel are placed on it.
    explicit SourceGroup(QWidget *page);

    QTreeWidget *placesListBox() const { return m_placesListBox; }
    QLabel *fileFullpathText() const { return m_fileFullpathText; }
    VolumeBrowser *volumeBrowser() const { return m_volumeBrowser; }
    ProgressWheel *progressWheel1() const { return m_progressWheel1; }

    // Where the Contents place reads the operator's content folder (contentFolderStr).
    void setContentFolderSource(std::function<QString()> source) { m_contentFolder = std::move(source); }

    // The folder of the place last chosen other than Devices.
    QString pl;

    // Makes both lists usable (a playlist was started or opened).
    void enableLists();

    // Opens the selected place: Devices lists the volumes, any other place its folder.
    void placesListBox_Change();
    // Lists path's folder in the browser ("Cannot open." when it cannot be read).
    void placesChoose(const QString &path);
    // The folder that a place row lists.
    QString placeFolder(int row) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setListing(bool listing);
    void layoutControls();

    QTreeWidget *m_placesListBox;
    QLabel *m_fileFullpathText;
    VolumeBrowser *m_volumeBrowser;
    ProgressWheel *m_progressWheel1;
    std::function<QString()> m_contentFolder;
};

} // namespace marlow2
