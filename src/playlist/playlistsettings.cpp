#include "playlist/playlistpage.h"

#include "media/mediapage.h"
#include "ui/listbox.h"
#include "ui/shell.h"
#include "core/textnumber.h"
#include "playlist/editorrules.h"
#include "playlist/playlistcolumns.h"
#include "playlist/playlistwidgets.h"
#include "ui/digitmask.h"
#include "ui/updownarrows.h"

#include <QComboBox>

#include <utility>
#include <QRadioButton>

namespace marlow2 {

namespace {

bool equalsText(const QString &a, QLatin1StringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool beginsWith(const QString &text, QLatin1StringView prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

// ---- settings panel (Play Mode) ----

void PlaylistPage::connectSettings()
{
    // Dependent enabling and the preview stop run on every change, the operator's or the
    // program's (toggled, textChanged, currentIndexChanged). Only the operator's own
    // action (clicked, textEdited, activated, the arrows) sets addTrackSettingBool, at once
    // followed by the write that clears it, so no flag is ever left for a later change.
    // An action that leaves the value as it was (a click on the radio button already on,
    // the level already shown chosen again) writes nothing.
    const auto operatorAction = [this](QRadioButton *button, std::function<void()> action) {
        connect(button, &QRadioButton::pressed, this, [this] { m_radioTurnedOn = false; });
        connect(button, &QRadioButton::toggled, this, [this, action](bool on) {
            if (!on)
                return;
            m_radioTurnedOn = true;
            action();
        });
        connect(button, &QRadioButton::clicked, this, [this, action] {
            if (!m_radioTurnedOn)
                return;
            m_radioTurnedOn = false;
            m_playlist.addTrackSettingBool = true;
            action();
            m_playlist.addTrackSettingBool = false;
        });
    };
    operatorAction(noChangeRadioButton, [this] { levelGroupAction(false); });
    operatorAction(muteRadioButton, [this] { levelGroupAction(false); });
    operatorAction(levelRadioButton, [this] { levelGroupAction(true); });
    operatorAction(nextRadioButton, [this] { thenGroupAction(false); });
    operatorAction(stopRadioButton, [this] { thenGroupAction(false); });
    operatorAction(trackRadioButton, [this] { thenGroupAction(true); });
    operatorAction(timesRadioButton, [this] { AddTrackSetting(TrackListColumn::PlayTime); });
    operatorAction(secondsRadioButton, [this] { AddTrackSetting(TrackListColumn::PlayTime); });

    connect(levelComboBox, &QComboBox::currentIndexChanged, this,
        [this] { AddTrackSetting(TrackListColumn::Volume); });
    // The level shown before the operator's key, click or wheel on the menu.
    levelComboBox->installEventFilter(this);
    connect(levelComboBox, &QComboBox::activated, this, [this](int index) {
        const int before = std::exchange(m_levelBefore, index);
        if (index == before)
            return;
        m_playlist.addTrackSettingBool = true;
        AddTrackSetting(TrackListColumn::Volume);
        m_playlist.addTrackSettingBool = false;
    });

    connect(timesTextField, &QLineEdit::textChanged, this, &PlaylistPage::timesTextField_TextChange);
    connect(timesTextField, &QLineEdit::textEdited, this, [this] {
        m_playlist.addTrackSettingBool = true;
        timesTextField_TextChange();
        m_playlist.addTrackSettingBool = false;
    });
    connect(trackTextField, &QLineEdit::textChanged, this, &PlaylistPage::trackTextField_TextChange);
    connect(trackTextField, &QLineEdit::textEdited, this, [this] {
        m_playlist.addTrackSettingBool = true;
        trackTextField_TextChange();
        m_playlist.addTrackSettingBool = false;
    });
    // The all-zero rule of a typed text waits for the end of the typing.
    whenTypingFinished(timesTextField, this, [this] { finishZeroTyping(timesTextField); });
    whenTypingFinished(trackTextField, this, [this] { finishZeroTyping(trackTextField); });
    connect(timesUpDown, &UpDownArrows::up, this, [this] { stepField(timesTextField, 1); });
    connect(timesUpDown, &UpDownArrows::down, this, [this] { stepField(timesTextField, -1); });
    connect(trackUpDown, &UpDownArrows::up, this, [this] { stepField(trackTextField, 1); });
    connect(trackUpDown, &UpDownArrows::down, this, [this] { stepField(trackTextField, -1); });
}

void PlaylistPage::levelGroupAction(bool level)
{
    levelComboBox->setEnabled(level);
    AddTrackSetting(TrackListColumn::Volume);
}

void PlaylistPage::thenGroupAction(bool track)
{
    trackTextField->setEnabled(track);
    trackUpDown->setEnabled(track);
    AddTrackSetting(TrackListColumn::ThenAction);
}

void PlaylistPage::timesTextField_TextChange()
{
    const QString text = timesTextField->text();
    const QString ruled = countFieldRule(text);
    if (ruled != text) {
        // A text of zeros the operator is still typing ("0" and "00" on the way to "007")
        // stays in the field; the tracks get its value, 1, meanwhile.
        if (typingInProgress(timesTextField) && isZeroNumber(text, kNumberFieldDigits)) {
            AddTrackSetting(TrackListColumn::PlayTime, ruled);
            return;
        }
        timesTextField->setText(ruled); // its own change handling writes the column
        return;
    }
    AddTrackSetting(TrackListColumn::PlayTime);
}

void PlaylistPage::trackTextField_TextChange()
{
    const int rows = trackListbox->rowCount();
    const QString text = trackTextField->text();
    const QString ruled = trackFieldRule(text, rows);
    if (ruled != text) {
        if (typingInProgress(trackTextField) && isZeroNumber(text, kNumberFieldDigits)) {
            AddTrackSetting(TrackListColumn::ThenAction, ruled);
            return;
        }
        trackTextField->setText(ruled);
        return;
    }
    AddTrackSetting(TrackListColumn::ThenAction);
}

// The end of the typing shows the value that a text of zeros gave the tracks.
void PlaylistPage::finishZeroTyping(NumberField *field)
{
    if (isZeroNumber(field->text(), kNumberFieldDigits))
        field->setText(QStringLiteral("1"));
}

void PlaylistPage::stepField(NumberField *field, int delta)
{
    m_playlist.addTrackSettingBool = true;
    field->setText(QString::number(cellNumber(field->text()) + delta));
    field->update();
    m_playlist.addTrackSettingBool = false;
}

void PlaylistPage::getTrackSetting()
{
    // Showing a track writes nothing, whatever the operator did before.
    m_playlist.addTrackSettingBool = false;
    const int row = currentRow();
    if (trackListbox->rowCount() == 0 || row < 0)
        return;

    const QString playTime = trackListbox->cell(row, TrackListColumn::PlayTime);
    if (beginsWith(playTime, QLatin1StringView("Time"))) {
        select(timesRadioButton);
        setFieldText(timesTextField, playTime.mid(4));
    } else if (beginsWith(playTime, QLatin1StringView("Second"))) {
        select(secondsRadioButton);
        setFieldText(timesTextField, playTime.mid(6));
    }

    const QString then = trackListbox->cell(row, TrackListColumn::ThenAction);
    if (beginsWith(then, QLatin1StringView("Next"))) {
        select(nextRadioButton);
    } else if (beginsWith(then, QLatin1StringView("Stop"))) {
        select(stopRadioButton);
    } else {
        select(trackRadioButton);
        setFieldText(trackTextField, then);
    }

    const QString volume = trackListbox->cell(row, TrackListColumn::Volume);
    if (beginsWith(volume, QLatin1StringView("NoChange"))) {
        select(noChangeRadioButton);
    } else if (equalsText(volume, QLatin1StringView("Mute"))) {
        select(muteRadioButton);
    } else {
        select(levelRadioButton);
        levelComboBox->setCurrentIndex(int(qBound(qint64(0), cellNumber(volume) - 1, qint64(31))));
    }
}

void PlaylistPage::AddTrackSetting(int column, const QString &fieldText)
{
    if (MediaPage *media = m_w->mediaPage())
        media->stopmovie();
    if (!m_playlist.addTrackSettingBool)
        return;
    QString value;
    switch (column) {
    case TrackListColumn::PlayTime:
        value = (timesRadioButton->isChecked() ? QStringLiteral("Time") : QStringLiteral("Second"))
            + (fieldText.isNull() ? timesTextField->text() : fieldText);
        break;
    case TrackListColumn::ThenAction:
        value = nextRadioButton->isChecked() ? QStringLiteral("Next")
            : stopRadioButton->isChecked()   ? QStringLiteral("Stop")
            : fieldText.isNull()             ? trackTextField->text()
                                             : fieldText;
        break;
    case TrackListColumn::Volume:
        value = noChangeRadioButton->isChecked() ? QStringLiteral("NoChange")
            : muteRadioButton->isChecked()       ? QStringLiteral("Mute")
                                                 : QString::number(levelComboBox->currentIndex() + 1);
        break;
    default:
        return;
    }
    for (int row = 0; row < trackListbox->rowCount(); ++row) {
        if (trackListbox->selected(row))
            trackListbox->setCell(row, column, value);
    }
    needSaveMark();
    m_playlist.addTrackSettingBool = false;
}

void PlaylistPage::showDropDefaults(const QString &extension)
{
    m_playlist.addTrackSettingBool = false;
    if (extension == QLatin1String("jpg")) {
        select(secondsRadioButton);
        setFieldText(timesTextField, QStringLiteral("5"));
    } else {
        select(timesRadioButton);
        setFieldText(timesTextField, QStringLiteral("1"));
    }
    select(nextRadioButton);
    setFieldText(trackTextField, QStringLiteral("1"));
    select(noChangeRadioButton);
    levelComboBox->setCurrentIndex(0);
}

// Selecting a radio button runs its action also when it is selected already, as the
// program's own change of a control does.
void PlaylistPage::select(QRadioButton *button)
{
    if (button->isChecked())
        Q_EMIT button->toggled(true);
    else
        button->setChecked(true);
}

// Setting a field's text runs its change handling also when the text stays the same; the
// text is the program's then, no longer the operator's typing.
void PlaylistPage::setFieldText(NumberField *field, const QString &text)
{
    const bool same = field->text() == text;
    field->setText(text);
    if (same)
        Q_EMIT field->textChanged(text);
}

} // namespace marlow2
