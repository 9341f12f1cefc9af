/*
 * Keeps row 0 of storePlaylistListbox in step with the page's start-up controls. The start-track
 * and sleep radio buttons and the repeat box rebuild the StartUpFlags cell through startUpFlags
 * from the two current checked states. The start-track field's text passes through trackFieldRule
 * before it is written to the StartTrack cell. Input the operator makes, whether a press, a key or
 * an edit without a key, also calls needSaveMark. connectStartUp has to run before any of these
 * handlers respond.
 */
#include "playlist/playlistpage.h"

#include "app/app.h"
#include "core/textnumber.h"
#include "playlist/editorrules.h"
#include "playlist/playlistcolumns.h"
#include "playlist/playlistwidgets.h"
#include "ui/digitmask.h"
#include "ui/listbox.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

namespace marlow2 {

// ---- start-up mode ----

void PlaylistPage::connectStartUp()
{
    // toggled also fires with false for the button being switched off, so acting only on true
    // writes the flags once for each switch of mode.
    connect(startTrackRadioButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            startTrackRadioButton_Action();
    });
    connect(sleepRadioButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            sleepRadioButton_Action();
    });
    // The repeat box is handled in both states, since the flag follows either.
    connect(repeatCheckBox, &QCheckBox::toggled, this, &PlaylistPage::repeatCheckBox_Action);
    connect(
        startTrackTextField, &QLineEdit::textChanged, this, &PlaylistPage::startTrackTextField_TextChange);
    // The operator's own input marks the playlist changed, also a click that changes nothing.
    connect(startTrackRadioButton, &QRadioButton::pressed, this, &PlaylistPage::needSaveMark);
    connect(sleepRadioButton, &QRadioButton::pressed, this, &PlaylistPage::needSaveMark);
    connect(repeatCheckBox, &QCheckBox::pressed, this, &PlaylistPage::needSaveMark);
    connect(startTrackTextField, &NumberField::keyDown, this, &PlaylistPage::needSaveMark);
    // So does a start track that comes without a key: pasted from the field's menu or with
    // the middle button, a text dropped on the field.
    connect(startTrackTextField, &QLineEdit::textEdited, this, &PlaylistPage::needSaveMark);
    // When typing in the field ends, finishZeroTyping settles a text of zeros that
    // startTrackTextField_TextChange let stand while typing.
    whenTypingFinished(startTrackTextField, this, [this] { finishZeroTyping(startTrackTextField); });
}

void PlaylistPage::startTrackRadioButton_Action()
{
    startTrackTextField->setEnabled(true);
    sleepDefPushButton->setEnabled(false);
    // The flags are written with sleep off and the repeat box as it stands now.
    storePlaylistListbox->setCell(0, PlaylistRowColumn::StartUpFlags,
        QString::number(startUpFlags(false, repeatCheckBox->isChecked())));
}

void PlaylistPage::sleepRadioButton_Action()
{
    sleepDefPushButton->setEnabled(true);
    startTrackTextField->setEnabled(false);
    storePlaylistListbox->setCell(
        0, PlaylistRowColumn::StartUpFlags, QString::number(startUpFlags(true, repeatCheckBox->isChecked())));
}

// Both current states are read, so the whole flags value is rebuilt rather than one bit changed.
void PlaylistPage::repeatCheckBox_Action()
{
    storePlaylistListbox->setCell(0, PlaylistRowColumn::StartUpFlags,
        QString::number(startUpFlags(sleepRadioButton->isChecked(), repeatCheckBox->isChecked())));
}

void PlaylistPage::startTrackTextField_TextChange()
{
    const QString text = startTrackTextField->text();
    // trackFieldRule is given the track count, so the start track can be held to the tracks the
    // playlist has.
    const QString ruled = trackFieldRule(text, trackListbox->rowCount());
    if (ruled != text) {
        // A text of zeros being typed stays; the playlist starts at track 1 meanwhile.
        if (typingInProgress(startTrackTextField) && isZeroNumber(text, kNumberFieldDigits)) {
            storePlaylistListbox->setCell(0, PlaylistRowColumn::StartTrack, ruled);
            return;
        }
        // setText raises textChanged again, and that call writes the corrected text to the cell,
        // so nothing is stored here.
        startTrackTextField->setText(ruled);
        return;
    }
    storePlaylistListbox->setCell(0, PlaylistRowColumn::StartTrack, text);
}

void PlaylistPage::setRepeat(bool on)
{
    // setChecked with the state the box already has emits no toggled, so the handler is called
    // directly to rewrite the flags; otherwise toggled reaches repeatCheckBox_Action. Neither path
    // raises pressed, so no save mark is set.
    if (repeatCheckBox->isChecked() == on)
        repeatCheckBox_Action();
    else
        repeatCheckBox->setChecked(on);
}

} // namespace marlow2
