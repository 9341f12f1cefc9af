#pragma once

// The Source group of the Edit Playlist page (GroupBox15): the places list, the path
// line and the file browser, and the progress wheel on the page shown while a folder is
// read. The browser takes no input while a folder is read; the places list always does, so
// that a folder on a medium that does not answer can be left for another.

#include <QObject>
#include <QString>

#include <functional>

class QGroupBox;
class QLabel;

namespace marlow2 {

class ListBox;
class ProgressWheel;
class VolumeBrowser;

class SourceGroup : public QObject
{
    Q_OBJECT
public:
    // group: the Source group box, anchored with its window origin; page: the Edit
    // Playlist page, which holds the wheel. The controls are placed in window coordinates.
    SourceGroup(QGroupBox *group, QWidget *page, QObject *parent = nullptr);

    ListBox *placesListBox() const { return m_placesListBox; }
    QLabel *fileFullpathText() const { return m_fileFullpathText; }
    VolumeBrowser *volumeBrowser() const { return m_volumeBrowser; }
    ProgressWheel *progressWheel1() const { return m_progressWheel1; }

    // Where the Contents place reads the operator's content folder (contentFolderStr).
    void setContentFolderSource(std::function<QString()> source) { m_contentFolder = std::move(source); }

    // The folder of the place last chosen other than Devices.
    QString pl() const { return m_pl; }

    // Makes both lists usable (a playlist was started or opened); while a folder is being
    // listed the browser stays disabled until the listing ends.
    void enableLists();

    // Opens the selected place: Devices lists the volumes, any other place its folder.
    void placesListBox_Change();
    // Lists path's folder in the browser ("Cannot open." and why, when it cannot be read).
    void placesChoose(const QString &path);
    // The folder that a place row lists.
    QString placeFolder(int row) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setListing(bool listing);

    QGroupBox *m_group;
    ListBox *m_placesListBox;
    QObject *m_placesViewport; // compared only, never called (it may be on its way out)
    QLabel *m_fileFullpathText;
    VolumeBrowser *m_volumeBrowser;
    ProgressWheel *m_progressWheel1;
    std::function<QString()> m_contentFolder;
    QString m_pathBeforeWait; // the path line before it said a folder was being read
    QString m_pl;
};

} // namespace marlow2
