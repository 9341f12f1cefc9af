#include "media/sourcegroup.h"

#include "core/visiblename.h"
#include "media/mediatexts.h"
#include "media/places.h"
#include "media/progresswheel.h"
#include "media/volumebrowser.h"
#include "ui/anchors.h"
#include "ui/dialogs.h"
#include "ui/listbox.h"
#include "ui/pictures.h"

#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>

namespace marlow2 {

namespace {
const QColor kPlacesBackground(214, 221, 229);
}

SourceGroup::SourceGroup(QGroupBox *group, QWidget *page, QObject *parent)
    : QObject(parent)
    , m_group(group)
    , m_placesListBox(new ListBox(1))
    , m_fileFullpathText(new QLabel(QStringLiteral("Path:")))
    , m_volumeBrowser(new VolumeBrowser)
    , m_progressWheel1(new ProgressWheel)
{
    m_placesListBox->setObjectName(QStringLiteral("placesListBox"));
    m_fileFullpathText->setObjectName(QStringLiteral("fileFullpathText"));
    m_volumeBrowser->setObjectName(QStringLiteral("VolumeBrowser"));
    m_progressWheel1->setObjectName(QStringLiteral("ProgressWheel1"));

    // Controls in a bold group box keep the plain font (set explicitly, or they would
    // inherit the group's bold).
    QFont plain = group->font();
    plain.setBold(false);
    for (QWidget *w :
        std::initializer_list<QWidget *> { m_placesListBox, m_fileFullpathText, m_volumeBrowser })
        w->setFont(plain);

    Anchors *anchors = Anchors::of(group);
    Q_ASSERT(anchors);
    anchors->place(m_placesListBox, QRect(17, 32, 124, 192), LockLeft | LockTop);
    anchors->place(m_fileFullpathText, QRect(146, 8, 721, 18), LockLeft | LockTop | LockRight);
    anchors->place(m_volumeBrowser, QRect(146, 32, 739, 192), LockLeft | LockTop | LockRight);
    Anchors::of(page)->place(m_progressWheel1, QRect(866, 7, 16, 16), LockTop | LockRight);
    m_progressWheel1->hide();
    m_fileFullpathText->raise();

    // The places list: seven fixed rows under the heading "Places"; it never scrolls,
    // sorts or reorders.
    m_placesListBox->setHasHeading(true);
    m_placesListBox->setHeading(0, QStringLiteral("Places"));
    m_placesListBox->setColumnWidths(QStringLiteral("100%"));
    m_placesListBox->header()->setSectionsClickable(false);
    m_placesListBox->setSortingEnabled(false);
    m_placesListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_placesListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_placesListBox->setIconSize(QSize(16, 16));
    m_placesListBox->setUniformRowHeights(false);
    QPalette palette = m_placesListBox->palette();
    palette.setColor(QPalette::Base, kPlacesBackground);
    palette.setColor(QPalette::AlternateBase, kPlacesBackground);
    m_placesListBox->setPalette(palette);
    for (int row = 0; row < media::placeCount; ++row) {
        const auto place = media::Place(row);
        m_placesListBox->addRow({ media::placeText(place) });
        m_placesListBox->setRowPicture(row, Pictures::get(media::placePicture(place)));
        m_placesListBox->row(row)->setSizeHint(0, QSize(-1, 25));
    }
    m_placesViewport = m_placesListBox->viewport();
    m_placesViewport->installEventFilter(this);

    m_fileFullpathText->setTextFormat(Qt::PlainText);
    m_fileFullpathText->setTextInteractionFlags(Qt::NoTextInteraction);

    m_volumeBrowser->setIconSize(QSize(16, 16));

    // Both lists are usable once a playlist is started or opened.
    m_placesListBox->setEnabled(false);
    m_volumeBrowser->setEnabled(false);

    connect(m_placesListBox, &QTreeWidget::itemSelectionChanged, this, &SourceGroup::placesListBox_Change);
    connect(m_volumeBrowser, &VolumeBrowser::pathShown, this, [this](const QString &path) {
        m_pathBeforeWait.clear();
        m_fileFullpathText->setText(QStringLiteral("Path: ") + visibleName(path));
    });
    connect(m_volumeBrowser, &VolumeBrowser::waiting, this, [this](const QString &path) {
        if (m_pathBeforeWait.isNull())
            m_pathBeforeWait = m_fileFullpathText->text();
        m_fileFullpathText->setText(media::beingReadText(path));
    });
    connect(m_volumeBrowser, &VolumeBrowser::cannotOpen, this, [this] {
        // The path line keeps what it showed before the folder was asked.
        if (!m_pathBeforeWait.isNull())
            m_fileFullpathText->setText(m_pathBeforeWait);
        m_pathBeforeWait = QString();
    });
    // The message is modal: it opens from the event loop, once the listing has ended. It says
    // why (a home without a Desktop folder).
    connect(
        m_volumeBrowser, &VolumeBrowser::cannotOpen, this,
        [this](const QString &, const QString &reason) {
            Dialogs::instance().message(m_group->window(), QStringLiteral("Cannot open."), reason);
        },
        Qt::QueuedConnection);
    connect(m_volumeBrowser, &VolumeBrowser::listingStarted, this, [this] { setListing(true); });
    connect(m_volumeBrowser, &VolumeBrowser::listingFinished, this, [this] { setListing(false); });

    // The browser opens on the mounted volumes, the path line on the last of them.
    m_volumeBrowser->OpenList();
}

bool SourceGroup::eventFilter(QObject *watched, QEvent *event)
{
    // The mouse wheel never scrolls the places list.
    if (watched == m_placesViewport && event->type() == QEvent::Wheel)
        return true;
    return QObject::eventFilter(watched, event);
}

void SourceGroup::enableLists()
{
    // A listing in progress keeps the browser until it ends, which enables it: an expansion
    // meanwhile would end the listing with the folder shown in part. Another place can be
    // chosen at any time; it lists its own folder whole.
    m_placesListBox->setEnabled(true);
    if (!m_volumeBrowser->isListing())
        m_volumeBrowser->setEnabled(true);
}

void SourceGroup::setListing(bool listing)
{
    // The places list stays usable: a folder that does not answer can be left for another.
    if (!listing)
        m_placesListBox->setEnabled(true);
    m_volumeBrowser->setEnabled(!listing);
    m_progressWheel1->setVisible(listing);
}

QString SourceGroup::placeFolder(int row) const
{
    return media::placeFolder(media::Place(row), m_contentFolder ? m_contentFolder() : QString());
}

void SourceGroup::placesListBox_Change()
{
    const int row = m_placesListBox->listIndex();
    if (row < 0)
        return;
    if (media::Place(row) == media::Place::Devices) {
        m_volumeBrowser->listVolumes();
        return;
    }
    m_pl = placeFolder(row);
    placesChoose(m_pl);
    m_volumeBrowser->drPath = m_pl;
}

void SourceGroup::placesChoose(const QString &path)
{
    m_volumeBrowser->listFolder(path);
}

} // namespace marlow2
