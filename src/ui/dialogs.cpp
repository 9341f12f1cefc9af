#include "ui/dialogs.h"

#include "core/threadstart.h"
#include "core/visiblename.h"
#include "ui/filechooser.h"
#include "ui/wordbreaklayout.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

#include <memory>

namespace marlow2 {

namespace {

Dialogs *g_dialogs = nullptr;

QMessageBox::Icon toQt(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::None:
        return QMessageBox::NoIcon;
    case Dialogs::Icon::Information:
        return QMessageBox::Information;
    case Dialogs::Icon::Caution:
        return QMessageBox::Warning;
    case Dialogs::Icon::Stop:
        return QMessageBox::Critical;
    case Dialogs::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// A message box that keeps within the free room of its screen (Dialogs::screenRoom). One
// that fits is the toolkit's own box, as the toolkit lays it out. A taller one moves its
// explanation into a scroll area of the height left over, at its place under the main text;
// the main text goes into the scroll area too when there is no explanation or the main text
// alone leaves no room for a few lines of it. The icon and the buttons stay in view, and
// Return and Escape keep their buttons (the scroll area takes no key but the scrolling ones).
class MessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

    // The whole text of lists the box names only in part: shown under the buttons, as the
    // toolkit shows a box's details.
    void setDetails(QWidget *details) { m_details = details; }

protected:
    void showEvent(QShowEvent *event) override
    {
        auto *grid = qobject_cast<QGridLayout *>(layout());
        if (m_details && grid && grid->indexOf(m_details) < 0)
            grid->addWidget(m_details, grid->rowCount(), 0, 1, grid->columnCount());
        QMessageBox::showEvent(event); // sizes the box for its texts and places it
        if (!m_scroll) {
            keepLinesWhole();
            holdWideLabels();
            fitScreen();
        }
        Dialogs::keepWithinScreen(this);
    }

    // The toolkit sizes a shown box anew for every layout request that reaches it, as for a
    // box that was never widened: the one that laying the box out here posts, once the event
    // loop takes it, left the box at the toolkit's width with its main text unwrapped and cut
    // at its right edge ("The deployment stopped: the folde"). Each such request lays the box
    // out here again after the toolkit, and none is left behind.
    bool event(QEvent *event) override
    {
        const bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest && isVisible() && !m_scroll && !m_laying) {
            m_laying = true;
            keepLinesWhole();
            holdWideLabels();
            Dialogs::keepWithinScreen(this);
            m_laying = false;
            // The requests that this laying out posted are done with.
            QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
        }
        return handled;
    }

private:
    // The toolkit sizes a box for its main text and wraps the explanation to that width, and
    // beside an explanation it may leave the main text narrower than its line: a reason
    // ("No space left on device") was broken or cut. Each line no wider than a box's line of
    // text (the toolkit's own width for a message, up to half the screen) is laid out whole:
    // the box widens for it, within the screen. Longer lines wrap at word ends.
    void keepLinesWhole()
    {
        const QRect room = Dialogs::screenRoom(parentWidget() ? parentWidget() : this);
        const int lineLimit = qMin(room.width() / 2, 500);
        auto *text = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"), Qt::FindDirectChildrenOnly);
        auto *informative
            = findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"), Qt::FindDirectChildrenOnly);
        int wider = 0;
        bool cut = false; // a line of a label that does not wrap runs past its right edge
        for (const QLabel *label : { text, informative }) {
            if (!label || label->isHidden())
                continue;
            const QFontMetricsF metrics(label->font());
            const int inside = label->contentsRect().width();
            for (const QString &line : label->text().split(u'\n')) {
                const int width = qCeil(metrics.horizontalAdvance(line));
                if (width <= lineLimit && width > inside) {
                    wider = qMax(wider, width - inside);
                } else if (!label->wordWrap() && width > inside) {
                    // The toolkit sized the box for the screen it was made on, which may be
                    // wider than the one it shows on: the text wraps at least.
                    cut = true;
                    wider = qMax(wider, qMin(width, lineLimit) - inside);
                }
            }
        }
        if ((wider <= 0 && !cut) || !layout())
            return;
        // A main text longer than a line wraps at word ends in the wider box.
        if (text && !text->wordWrap()) {
            text->setWordWrap(true);
            QSizePolicy policy = text->sizePolicy();
            policy.setHeightForWidth(true);
            text->setSizePolicy(policy);
        }
        layOutAt(qMin(this->width() + qMax(wider, 0), room.width()));
    }

    // A label made wide for a path (makeMessageBox) may be wider than the toolkit's own limit
    // for a box: the box widens to hold it, within the screen, rather than cut it at its edge.
    void holdWideLabels()
    {
        if (!layout())
            return;
        const QRect room = Dialogs::screenRoom(parentWidget() ? parentWidget() : this);
        const int needed = layout()->totalMinimumSize().width();
        if (needed > width())
            layOutAt(qMin(needed, room.width()));
    }

    // The box laid out anew at width, as high as its texts need there.
    void layOutAt(int width)
    {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        layout()->activate();
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                         : layout()->totalMinimumSize().height();
        setFixedSize(width, height);
        layout()->activate();
        adjustPosition(parentWidget());
    }

    void fitScreen()
    {
        const QRect room = Dialogs::screenRoom(parentWidget() ? parentWidget() : this);
        auto *grid = qobject_cast<QGridLayout *>(layout());
        auto *text = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"), Qt::FindDirectChildrenOnly);
        auto *informative
            = findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"), Qt::FindDirectChildrenOnly);
        if (height() <= room.height() || !grid || !text)
            return;
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(text), &row, &column, &rowSpan, &columnSpan);
        const int textWidth = qMax(text->width(), informative ? informative->width() : 0);
        const int fewLines = 4 * fontMetrics().lineSpacing();
        QList<QLabel *> scrolled;
        if (informative)
            scrolled << informative;
        if (!informative || height() - informative->height() + fewLines > room.height())
            scrolled.prepend(text);

        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("messageScrollArea"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *texts = new QVBoxLayout(content);
        const int gap
            = grid->horizontalSpacing() > 0 ? grid->horizontalSpacing() : 6; // before the scroll bar
        texts->setContentsMargins(0, 0, gap, 0);
        texts->setSpacing(grid->verticalSpacing());
        for (QLabel *label : std::as_const(scrolled))
            texts->addWidget(label); // taken out of the box's own layout
        texts->addStretch();
        m_scroll->setWidget(content);
        content->setAutoFillBackground(false);
        m_scroll->viewport()->setAutoFillBackground(false);
        const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
        m_scroll->setMinimumWidth(textWidth + gap + scrollBar);
        if (scrolled.first() == text)
            grid->addWidget(m_scroll, 0, column, 2, 1);
        else
            grid->addWidget(m_scroll, 1, column, 1, 1);
        m_scroll->show();

        // The box without the texts that scroll, then the scroll area in the room left.
        m_scroll->setFixedHeight(0);
        relayout();
        const int needed = content->hasHeightForWidth() ? content->heightForWidth(textWidth + gap)
                                                        : content->sizeHint().height();
        m_scroll->setFixedHeight(qMax(fewLines, qMin(needed, room.height() - height())));
        relayout();
        adjustPosition(parentWidget());
    }

    // The box sizes itself again now, before it is on the screen.
    void relayout()
    {
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &request);
    }

    QScrollArea *m_scroll = nullptr;
    QWidget *m_details = nullptr;
    bool m_laying = false;
};

FolderChooser *makeChooser(QWidget *parent, Dialogs::FileMode mode, const Dialogs::FileRequest &r)
{
    if (mode == Dialogs::FileMode::Folder)
        return new FolderChooser(parent, r);
    return new FileChooser(parent, mode, r);
}

} // namespace

Dialogs &Dialogs::instance()
{
    static Dialogs real;
    return g_dialogs ? *g_dialogs : real;
}

void Dialogs::setInstance(Dialogs *dialogs)
{
    g_dialogs = dialogs;
}

namespace {

// The box of request, not yet shown; buttons gets its buttons, in the request's order.
MessageBox *makeMessageBox(QWidget *parent, const Dialogs::MessageRequest &request, QList<QPushButton *> *buttons)
{
    auto *box = new MessageBox(parent);
    box->setWindowTitle(request.title.isEmpty() ? QStringLiteral("Marlow 2") : request.title);
    box->setIcon(toQt(request.icon));
    box->setTextFormat(Qt::PlainText);
    box->setText(request.text);
    // The lists go in as far as they fit the screen; the details hold them whole.
    // The main text's lines beyond its first are the lists' no longer.
    const int lines = Dialogs::listLines(parent) - int(request.text.count(u'\n'));
    const Dialogs::BoundedText informative = Dialogs::listsBounded(request.informative, request.lists,
        request.listGap, box->font(), qMin(Dialogs::screenRoom(parent).width() / 2, 500), lines);
    box->setInformativeText(informative.shown);
    if (informative.cut)
        box->setDetails(Dialogs::makeDetails(
            box, request.informative, request.lists, request.listGap, Dialogs::detailLines(parent)));
    // The informative text is auto-detected as rich text by Qt; make it plain as well.
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    // A line that is a path (it starts with "/") is laid out whole, never broken at a blank
    // or a "/": its label is made wide enough for it, up to widestLine. A word wider than
    // its label's line (a long file name) breaks anywhere by the layout, so it wraps within
    // the box and the box stays within the screen; the texts stay as they were given.
    for (const char *name : { "qt_msgbox_label", "qt_msgbox_informativelabel" }) {
        auto *label = box->findChild<QLabel *>(QLatin1String(name));
        if (!label)
            continue;
        breakWordsWiderThanLine(label);
        int widest = 0;
        const QFontMetrics metrics(label->font());
        for (const QString &line : label->text().split(u'\n')) {
            if (line.startsWith(u'/'))
                widest = qMax(widest, metrics.horizontalAdvance(line) + 2 * metrics.averageCharWidth());
        }
        if (widest > 0)
            label->setMinimumWidth(qMin(widest, Dialogs::widestLine(parent)));
    }
    for (int i = 0; i < request.buttons.size(); ++i) {
        // The first button is the action; later ones keep their place from left to right.
        const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
            : i == request.escapeButton             ? QMessageBox::RejectRole
                                                    : QMessageBox::DestructiveRole;
        buttons->append(box->addButton(request.buttons.at(i), role));
    }
    if (request.defaultButton >= 0 && request.defaultButton < buttons->size())
        box->setDefaultButton(buttons->at(request.defaultButton));
    if (request.escapeButton >= 0 && request.escapeButton < buttons->size())
        box->setEscapeButton(buttons->at(request.escapeButton));
    else if (buttons->size() == 1)
        box->setEscapeButton(buttons->first());
    return box;
}

} // namespace

int Dialogs::showMessage(QWidget *parent, const MessageRequest &request)
{
    QList<QPushButton *> buttons;
    const std::unique_ptr<MessageBox> box(makeMessageBox(parent, request, &buttons));
    box->exec();
    return int(buttons.indexOf(qobject_cast<QPushButton *>(box->clickedButton())));
}

void Dialogs::openMessage(QWidget *parent, const MessageRequest &request, std::function<void(int)> done)
{
    QList<QPushButton *> buttons;
    MessageBox *box = makeMessageBox(parent, request, &buttons);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(box, &QDialog::finished, box, [box, buttons, done](int) {
        const int pressed = int(buttons.indexOf(qobject_cast<QPushButton *>(box->clickedButton())));
        if (done)
            done(pressed);
    });
    box->open();
}

QString Dialogs::chooseFile(QWidget *parent, FileMode mode, const FileRequest &request)
{
    QPointer<FolderChooser> chooser = makeChooser(parent, mode, request);
    QString chosen;
    if (chooser->exec() == QDialog::Accepted && chooser)
        chosen = chooser->chosen();
    delete chooser.data();
    return chosen;
}

void Dialogs::chooseFileSheet(
    QWidget *parent, FileMode mode, const FileRequest &request, std::function<void(const QString &)> done)
{
    FolderChooser *chooser = makeChooser(parent, mode, request);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(chooser, &QDialog::finished, chooser, [chooser, done, parent](int) {
        // Handed over from the event loop itself, not from within the click or the file
        // system's answer that closed the chooser: done may open a window of its own. A
        // parent that has gone meanwhile takes no answer.
        QObject *context = parent ? static_cast<QObject *>(parent) : qApp;
        QTimer::singleShot(0, context, [done, chosen = chooser->chosen()] {
            if (done)
                done(chosen);
        });
    });
    chooser->open();
}

namespace {

// The frame the window manager puts around window, as far as it is known, with at least a
// title bar's height on top (before a window is first framed, nothing is known).
QMargins frameAround(const QWidget *window)
{
    QMargins frame;
    if (window && window->testAttribute(Qt::WA_WState_Created)) {
        const QRect outer = window->frameGeometry();
        const QRect inner = window->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
            outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    const QStyle *style = window ? window->style() : QApplication::style();
    frame.setTop(qMax(frame.top(), style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window)));
    return frame;
}

} // namespace

QRect Dialogs::screenRoom(const QWidget *parent)
{
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // A dialog gets the frame of the window it belongs to.
    return available.marginsRemoved(frameAround(parent ? parent->window() : nullptr));
}

int Dialogs::widestLine(const QWidget *parent)
{
    return screenRoom(parent).width() * 3 / 4;
}

namespace {

// The lines of the default font that a share of the screen's free room for parent holds.
int linesIn(const QWidget *parent, int share, int of)
{
    const int spacing = qMax(1, QFontMetrics(QApplication::font()).lineSpacing());
    return qMax(3, Dialogs::screenRoom(parent).height() * share / of / spacing);
}

} // namespace

int Dialogs::listLines(const QWidget *parent)
{
    // A box may be as high as the room: its lists get all of it but what its other parts
    // take there, its details (when its lists are cut) and the lines of its main text, its
    // buttons and its margins.
    constexpr int kOwnLines = 10;
    return qMax(3, linesIn(parent, 1, 1) - detailLines(parent) - kOwnLines);
}

int Dialogs::detailLines(const QWidget *parent)
{
    return linesIn(parent, 1, 5);
}

Dialogs::BoundedText Dialogs::listsBounded(const QString &informative, const QList<NameList> &lists,
    const QString &gap, const QFont &font, int lineWidth, int lines)
{
    const QFontMetricsF metrics(font);
    const qreal width = qMax(lineWidth, 1);
    // The lines a name takes, wrapped at lineWidth; a name is measured only while its list
    // may still show it, so no number of names costs more than the lines of a screen.
    const auto linesOf
        = [&](const QString &text) { return qMax(1, qCeil(metrics.horizontalAdvance(shownText(text)) / width)); };
    int left = qMax(1, lines - int(informative.count(u'\n')) - (informative.isEmpty() ? 0 : 1));

    // What each list would take of those lines (no more than all of them), then a fair share
    // of them for each: a list that needs less than its share leaves the rest to the others.
    const qsizetype count = lists.size();
    QList<QList<int>> nameLines(count);
    QList<int> need(count), given(count, -1);
    for (qsizetype i = 0; i < count; ++i) {
        need[i] = lists.at(i).heading.isEmpty() ? 0 : linesOf(lists.at(i).heading);
        for (const QString &name : lists.at(i).names) {
            if (need.at(i) > left)
                break;
            nameLines[i] << linesOf(name);
            need[i] += nameLines.at(i).last();
        }
    }
    for (qsizetype open = count; open > 0;) {
        const int share = left / int(open);
        qsizetype settled = 0;
        for (qsizetype i = 0; i < count; ++i) {
            if (given.at(i) < 0 && need.at(i) <= share) {
                given[i] = need.at(i);
                left -= need.at(i);
                ++settled;
            }
        }
        if (settled == 0) {
            for (qsizetype i = 0; i < count; ++i) {
                if (given.at(i) < 0)
                    given[i] = share;
            }
            break;
        }
        open -= settled;
    }

    BoundedText text;
    QStringList shown;
    if (!informative.isEmpty())
        shown << informative;
    for (qsizetype i = 0; i < count; ++i) {
        const NameList &list = lists.at(i);
        QStringList part;
        if (!list.heading.isEmpty())
            part << list.heading;
        // At least one name; the last line of a list cut short says how many more.
        int used = list.heading.isEmpty() ? 0 : linesOf(list.heading);
        qsizetype named = 0;
        for (; named < nameLines.at(i).size(); ++named) {
            const int more = named + 1 < list.names.size() ? 1 : 0;
            if (named > 0 && used + nameLines.at(i).at(named) + more > given.at(i))
                break;
            used += nameLines.at(i).at(named);
            const QString &name = list.names.at(named);
            part << shownText(name);
            // A name shown cut short is whole in the details.
            text.cut = text.cut || part.last() != name;
        }
        if (named < list.names.size()) {
            part << QStringLiteral("... and %1 more.").arg(list.names.size() - named);
            text.cut = true;
        }
        if (!part.isEmpty())
            shown << part.join(u'\n');
    }
    text.shown = shown.join(gap);
    return text;
}

QString Dialogs::wholeText(const QString &informative, const QList<NameList> &lists, const QString &gap)
{
    QStringList parts;
    if (!informative.isEmpty())
        parts << informative;
    for (const NameList &list : lists) {
        QStringList part;
        if (!list.heading.isEmpty())
            part << list.heading;
        part << list.names;
        if (!part.isEmpty())
            parts << part.join(u'\n');
    }
    return parts.join(gap);
}

namespace {

// Puts informative and the lists into a details area a slice at a time, from the event loop,
// as wholeText joins them: a text goes into the area's document at a cost for each of its
// lines (20,000 names held the window 70 ms), so no slice is longer than kSlice characters,
// and the window answers between two slices. The whole text is never made at once either:
// the slices are taken from the lists as they go in.
class DetailsFiller : public QObject
{
public:
    static constexpr qsizetype kSlice = 64 * 1024;

    DetailsFiller(QPlainTextEdit *details, const QString &informative, const QList<Dialogs::NameList> &lists,
        const QString &gap)
        : QObject(details)
        , m_details(details)
        , m_informative(informative)
        , m_lists(lists)
        , m_gap(gap)
    {
        // The parts that have lines, in order: -1 for informative, else a list's index.
        if (!m_informative.isEmpty())
            m_parts << -1;
        for (qsizetype i = 0; i < m_lists.size(); ++i) {
            if (linesOf(int(i)) > 0)
                m_parts << int(i);
        }
        next();
    }

private:
    qsizetype linesOf(int part) const
    {
        if (part < 0)
            return 1;
        const Dialogs::NameList &list = m_lists.at(part);
        return (list.heading.isEmpty() ? 0 : 1) + list.names.size();
    }

    const QString &lineOf(int part, qsizetype line) const
    {
        if (part < 0)
            return m_informative;
        const Dialogs::NameList &list = m_lists.at(part);
        if (!list.heading.isEmpty()) {
            if (line == 0)
                return list.heading;
            --line;
        }
        return list.names.at(line);
    }

    void next()
    {
        QString slice;
        slice.reserve(kSlice + m_gap.size());
        while (slice.size() < kSlice && m_part < m_parts.size()) {
            const int part = m_parts.at(m_part);
            if (m_at == 0 && !m_separated && (m_part > 0 || m_line > 0)) {
                slice += m_line == 0 ? m_gap : QStringLiteral("\n");
                m_separated = true;
            }
            const QString &line = lineOf(part, m_line);
            const qsizetype take = qMin(line.size() - m_at, qMax(kSlice - slice.size(), qsizetype(0)));
            slice += QStringView(line).mid(m_at, take);
            m_at += take;
            if (m_at < line.size())
                continue;
            m_at = 0;
            m_separated = false;
            if (++m_line == linesOf(part)) {
                m_line = 0;
                ++m_part;
            }
        }
        QTextCursor cursor(m_details->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(slice);
        if (m_part < m_parts.size())
            QTimer::singleShot(0, this, [this] { next(); });
        else
            deleteLater();
    }

    QPlainTextEdit *m_details;
    const QString m_informative;
    const QList<Dialogs::NameList> m_lists;
    const QString m_gap;
    QList<int> m_parts;
    qsizetype m_part = 0; // in m_parts
    qsizetype m_line = 0; // of that part
    qsizetype m_at = 0; // in that line, when a slice ended inside it
    bool m_separated = false; // the line's separator went in
};

// The details area. Its document, of every name, takes a while to let go (hundreds of
// megabytes given back to the system): it goes on a thread of its own, where nothing but
// this area ever used it; without a thread, here.
class DetailsArea : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;

    ~DetailsArea() override
    {
        QTextDocument *text = document();
        text->setParent(nullptr); // not deleted by the area
        setDocument(nullptr); // an empty one of the area's own
        text->moveToThread(nullptr);
        if (!startWorkAside("details let go", [text] { delete text; }))
            delete text;
    }
};

} // namespace

QWidget *Dialogs::makeDetails(
    QWidget *parent, const QString &informative, const QList<NameList> &lists, const QString &gap, int lines)
{
    // A plain text area lays out only the paragraphs it shows, whatever their number; the
    // text goes in a slice at a time, so that its length never holds the window.
    auto *details = new DetailsArea(parent);
    details->setObjectName(QStringLiteral("messageDetails"));
    details->setReadOnly(true);
    details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    details->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    details->document()->setUndoRedoEnabled(false);
    new DetailsFiller(details, informative, lists, gap);
    const QMargins margins = details->contentsMargins();
    details->setFixedHeight(lines * details->fontMetrics().lineSpacing() + 2 * int(details->document()->documentMargin())
        + margins.top() + margins.bottom());
    return details;
}

void Dialogs::keepWithinScreen(QWidget *window)
{
    const QScreen *screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QRect outer = window->geometry().marginsAdded(frameAround(window));
    QPoint shift;
    if (outer.right() > room.right())
        shift.rx() = room.right() - outer.right();
    if (outer.left() + shift.x() < room.left())
        shift.rx() = room.left() - outer.left();
    if (outer.bottom() > room.bottom())
        shift.ry() = room.bottom() - outer.bottom();
    if (outer.top() + shift.y() < room.top())
        shift.ry() = room.top() - outer.top();
    if (!shift.isNull())
        window->move(window->pos() + shift);
}

void Dialogs::beep()
{
    QApplication::beep();
}

void Dialogs::message(
    QWidget *parent, const QString &text, const QString &informative, Icon icon, const QString &title)
{
    MessageRequest r;
    r.title = title;
    r.text = text;
    r.informative = informative;
    r.icon = icon;
    showMessage(parent, r);
}

int Dialogs::saveDontSaveCancel(QWidget *parent, const QString &text, const QString &informative)
{
    MessageRequest r;
    r.text = text;
    r.informative = informative;
    r.icon = Icon::Caution;
    r.buttons = { QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel") };
    r.defaultButton = 0;
    r.escapeButton = 2;
    const int pressed = showMessage(parent, r);
    return pressed >= 0 ? pressed + 1 : 3;
}

int Dialogs::saveDontSave(QWidget *parent, const QString &text, const QString &informative)
{
    MessageRequest r;
    r.text = text;
    r.informative = informative;
    r.icon = Icon::Caution;
    r.buttons = { QStringLiteral("Save"), QStringLiteral("Don't Save") };
    r.defaultButton = 0;
    r.escapeButton = -1;
    const int pressed = showMessage(parent, r);
    return pressed >= 0 ? pressed + 1 : 0;
}

bool Dialogs::question(
    QWidget *parent, const QString &text, const QString &informative, const QString &yes, const QString &no)
{
    MessageRequest r;
    r.text = text;
    r.informative = informative;
    r.icon = Icon::Question;
    r.buttons = { yes, no };
    r.defaultButton = 0;
    r.escapeButton = 1;
    return showMessage(parent, r) == 0;
}

} // namespace marlow2
