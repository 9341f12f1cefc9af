/*
 * Handles the direct-track codes of the RS-232 tab. Each track's codes are one text of codes, each
 * followed by a comma, in the trackCodes list, indexed by track minus one. The panel's list holds
 * the selected track's codes split into rows. The add and remove actions either edit that list and
 * write it back to the selected track, or act on a range of tracks checked by checkTrackRange.
 * startTrackRule and endTrackRule correct the typed range fields.
 */
#include "controls/directtrackcodes.h"

#include "core/textnumber.h"

#include <algorithm>

namespace marlow2 {

namespace {

// The numeric value of a range field, bounded to what an int holds.
int rangeValue(const QString &text)
{
    // For example, "99999999999" becomes 1000000000, so later int comparisons cannot overflow.
    return int(std::clamp<qint64>(leadingInteger(text), -1, 1000000000));
}

bool validTrack(const QStringList &trackCodes, int track)
{
    return track >= 0 && track < trackCodes.size();
}

} // namespace

QString duplicateCodeMessage(const QString &code)
{
    // For example, code "A1" gives "Code ( A1 ) already added.".
    return QStringLiteral("Code ( ") + code + QStringLiteral(" )") + QStringLiteral(" already added.");
}

bool isValidCode(QStringView code)
{
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        // Refuses C0 controls (tab included), DEL and the C1 range 0x80 to 0x9F.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            return false;
    }
    return true;
}

QStringList listedCodes(QStringView codesText)
{
    QStringList codes;
    forEachListedCode(codesText, [&codes](QStringView code) { codes.append(code.toString()); });
    return codes;
}

QString codesText(const QStringList &codes)
{
    QString text;
    // Every code, the last one included, is followed by a comma: {"A","B"} gives "A,B,", and an
    // empty list gives an empty text.
    for (const QString &code : codes) {
        text += code;
        text += u',';
    }
    return text;
}

int sequenceNumberWidth(int trackCount)
{
    // Counts the decimal digits of trackCount, with a minimum of 1: 9 gives 1, 10 gives 2 and 100
    // gives 3.
    int width = 1;
    for (int n = trackCount; n >= 10; n /= 10)
        ++width;
    return width;
}

QString generatedCode(const QString &prefix, int number, int width)
{
    // Zero-padded: prefix "P", number 10 and width 3 give "P010".
    return prefix + QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}

RangeFieldRule startTrackRule(const QString &text, int trackCount)
{
    RangeFieldRule rule{text, false};
    // The rule runs again on each change it makes itself; it settles within three passes.
    for (int pass = 0; pass < 4; ++pass) {
        const QString &t = rule.text;
        // A zero text of four or more characters is replaced only when there are tracks. For
        // example, with trackCount 1 and text "5": the first pass sets "0", the second sets "1"
        // with an alert, and the third breaks.
        if (isZeroNumber(t, 0, EmptyText::IsNotZero) && (t.size() < 4 || trackCount >= 1)) {
            rule.text = QStringLiteral("1");
            rule.alert = true;
        } else if (leadingInteger(t) > 9998) {
            rule.text = QStringLiteral("9998");
            rule.alert = true;
        } else if (trackCount >= 1 && leadingInteger(t) > trackCount) {
            // Goes to one below trackCount and raises no alert. A result of zero is caught on the
            // next pass.
            rule.text = QString::number(trackCount - 1);
        } else {
            break;
        }
    }
    return rule;
}

RangeFieldRule endTrackRule(const QString &text, int trackCount)
{
    // One pass only: zero becomes "2" and anything above 9999 becomes "9999", both with an alert.
    // With trackCount 3, "8" becomes "3" without an alert.
    if (isZeroNumber(text, 0, EmptyText::IsNotZero) && (text.size() < 4 || trackCount >= 1))
        return {QStringLiteral("2"), true};
    if (leadingInteger(text) > 9999)
        return {QStringLiteral("9999"), true};
    if (trackCount >= 1 && leadingInteger(text) > trackCount)
        return {QString::number(trackCount), false};
    return {text, false};
}

RangeError checkTrackRange(const QString &startText, const QString &endText, int trackCount, int *start,
                           int *end)
{
    const int s = rangeValue(startText);
    const int e = rangeValue(endText);
    // The order of the range is checked first, so an end below the start reports EndTrack even
    // when Start Track is empty.
    if (e < s)
        return RangeError::EndTrack;
    if (startText.isEmpty())
        return RangeError::StartTrack;
    // A range can name tracks that no longer exist (tracks deleted while a box was on):
    // it is refused, so that only existing tracks ever change.
    if (s < 1 || s > trackCount)
        return RangeError::StartTrack;
    if (e > trackCount)
        return RangeError::EndTrack;
    // The outputs are written only when the range passes.
    if (start)
        *start = s;
    if (end)
        *end = e;
    return RangeError::None;
}

QString rangeErrorMessage(RangeError error)
{
    switch (error) {
    case RangeError::EndTrack:
        return QString(kMsgEndTrackError);
    case RangeError::StartTrack:
        return QString(kMsgStartTrackError);
    case RangeError::None:
        break;
    }
    return {};
}

void autoGenerateCodes(QStringList &trackCodes, int start, int end, const QString &prefix)
{
    // The width comes from the total track count, not from the range. Numbering starts at 10 for
    // the first track of the range.
    const int width = sequenceNumberWidth(int(trackCodes.size()));
    int number = 10;
    for (int t = start; t <= end; ++t, ++number) {
        // A track outside the list is skipped, but the number still advances. For example, with 12
        // tracks, prefix "P" and range 3 to 4, track 3 gets "P10," and track 4 gets "P11,",
        // appended to the codes they already hold.
        if (!validTrack(trackCodes, t - 1))
            continue;
        QString &text = trackCodes[t - 1];
        text += generatedCode(prefix, number, width);
        text += u',';
    }
}

void autoRemoveCodes(QStringList &trackCodes, int start, int end)
{
    // A start below 1 counts as 1, and the end is capped at the track count. Each track in the
    // range loses all of its codes.
    for (int t = std::max(start, 1); t <= end && t <= trackCodes.size(); ++t)
        trackCodes[t - 1].clear();
}

void getRS232Code(const QStringList &trackCodes, int selectedTrack, DirectTrackPanel &panel)
{
    // Cleared first, so an invalid selection leaves an empty list with no row selected.
    panel.listRows.clear();
    panel.listSelected = -1;
    if (!validTrack(trackCodes, selectedTrack))
        return;
    panel.listRows = listedCodes(trackCodes.at(selectedTrack));
    // Selects the last row, or -1 when the track has no codes.
    panel.listSelected = int(panel.listRows.size()) - 1;
}

namespace {

// Shows a range error: its message, and End Track emptied for an End Track error.
DirectTrackOutcome refuseRange(RangeError error, DirectTrackPanel &panel)
{
    if (error == RangeError::EndTrack)
        panel.endText.clear();
    return {rangeErrorMessage(error), false};
}

} // namespace

DirectTrackOutcome rs232Add(QStringList &trackCodes, int selectedTrack, DirectTrackPanel &panel)
{
    // The limit is counted on the selected track's list, and it applies to auto-generation as
    // well.
    if (panel.listRows.size() >= kMaxListedCodes) {
        panel.codeField.clear();
        return {QString(kMsgFiveCodes), false};
    }
    if (panel.autoGenerate) {
        int start = 0;
        int end = 0;
        const RangeError error =
            checkTrackRange(panel.startText, panel.endText, int(trackCodes.size()), &start, &end);
        if (error != RangeError::None)
            return refuseRange(error, panel);
        // An invalid prefix returns a default outcome with no message and changes nothing.
        if (!isValidCode(panel.codeField))
            return {};
        autoGenerateCodes(trackCodes, start, end, panel.codeField);
        panel.codeField.clear();
        // The list shows the selected track as it is now, so that a later Remove or Add,
        // which rebuild the track from the list, cannot drop the codes just generated.
        getRS232Code(trackCodes, selectedTrack, panel);
        return {QString(kMsgAutoGenerateDone), true};
    }

    // No track can receive a typed code.
    if (!validTrack(trackCodes, selectedTrack))
        return {};
    const QString code = panel.codeField;
    if (code.isEmpty())
        return {QString(kMsgEnterCode), true};
    if (!isValidCode(code))
        return {};
    // Duplicates are checked only against the selected track's own codes.
    if (panel.listRows.contains(code)) {
        panel.codeField.clear();
        return {duplicateCodeMessage(code), true};
    }
    panel.listRows.append(code);
    // The selection moves one row down from where it was, or goes to row 0 when there was none,
    // and is kept within the last row.
    panel.listSelected = panel.listSelected < 0 ? 0 : panel.listSelected + 1;
    if (panel.listSelected >= panel.listRows.size())
        panel.listSelected = int(panel.listRows.size()) - 1;
    // The track's whole text is rebuilt from the list.
    trackCodes[selectedTrack] = codesText(panel.listRows);
    panel.codeField.clear();
    return {QString(), true};
}

DirectTrackOutcome rs232Remove(QStringList &trackCodes, int selectedTrack, DirectTrackPanel &panel)
{
    if (panel.autoRemove) {
        int start = 0;
        int end = 0;
        const RangeError error =
            checkTrackRange(panel.startText, panel.endText, int(trackCodes.size()), &start, &end);
        if (error != RangeError::None)
            return refuseRange(error, panel);
        autoRemoveCodes(trackCodes, start, end);
        // The panel is reloaded from the selected track, which may have been cleared by the range.
        getRS232Code(trackCodes, selectedTrack, panel);
        return {QString(kMsgAutoRemoveDone), true};
    }

    // The list may still show the codes of a track that is no longer selected: no track
    // that is not selected may receive them.
    if (!validTrack(trackCodes, selectedTrack))
        return {};
    // Without a valid selected row nothing is removed, but the track's text is still rewritten
    // from the list.
    if (panel.listSelected >= 0 && panel.listSelected < panel.listRows.size()) {
        panel.listRows.removeAt(panel.listSelected);
        panel.listSelected = -1;
    }
    trackCodes[selectedTrack] = codesText(panel.listRows);
    return {QString(), true};
}

} // namespace marlow2
