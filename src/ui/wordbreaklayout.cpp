#include "ui/wordbreaklayout.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QtMath>

#include <climits>

namespace marlow2 {

namespace {

// The layout of a label's document: one paragraph under the other, each laid out with the
// document's text option, except that a wrapping one wraps at word ends and breaks a word
// wider than its line anywhere. A label's document is plain text without frames or tables.
class WordBreakLayout : public QAbstractTextDocumentLayout
{
public:
    explicit WordBreakLayout(QTextDocument *document)
        : QAbstractTextDocumentLayout(document)
    { }

    void draw(QPainter *painter, const PaintContext &context) override
    {
        painter->setPen(context.palette.color(QPalette::Text));
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            QTextLayout *layout = block.layout();
            if (context.clip.isValid() && !context.clip.intersects(blockBoundingRect(block)))
                continue;
            const int start = block.position();
            const int end = start + block.length();
            QList<QTextLayout::FormatRange> selections;
            for (const Selection &selection : context.selections) {
                const int from = qMax(selection.cursor.selectionStart(), start);
                const int to = qMin(selection.cursor.selectionEnd(), end);
                if (to > from)
                    selections.append({ from - start, to - from, selection.format });
            }
            layout->draw(painter, QPointF(), selections, context.clip);
            if (context.cursorPosition >= start && context.cursorPosition < end)
                layout->drawCursor(painter, QPointF(), context.cursorPosition - start);
        }
    }

    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override
    {
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout *layout = block.layout();
            const bool lastBlock = !block.next().isValid();
            if (point.y() >= blockBoundingRect(block).bottom() && !lastBlock)
                continue;
            const QPointF at = point - layout->position();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                if (at.y() >= line.rect().bottom() && i + 1 < layout->lineCount())
                    continue;
                if (accuracy == Qt::ExactHit && !line.rect().contains(at))
                    return -1;
                return block.position() + line.xToCursor(at.x());
            }
            return accuracy == Qt::ExactHit ? -1 : block.position();
        }
        return -1;
    }

    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return m_size; }
    QRectF frameBoundingRect(QTextFrame *) const override { return QRectF(QPointF(), m_size); }
    QRectF blockBoundingRect(const QTextBlock &block) const override
    {
        const QTextLayout *layout = block.layout();
        return QRectF(layout->position(), QSizeF(m_lineWidth, layout->boundingRect().height()));
    }

    // Lays every paragraph out again, for the document's text, text option and width now.
    void layOut()
    {
        const QTextDocument *doc = document();
        const QTextFrameFormat frame = doc->rootFrame()->frameFormat();
        QTextOption option = doc->defaultTextOption();
        const bool wraps = doc->textWidth() >= 0 && option.wrapMode() != QTextOption::NoWrap
            && option.wrapMode() != QTextOption::ManualWrap;
        if (wraps)
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        const qreal across = frame.leftMargin() + frame.rightMargin();
        // A line that does not wrap is laid out once to find the widest, then again within
        // it, so that an alignment has a width to align in.
        qreal width = wraps ? qMax<qreal>(doc->textWidth() - across, 1) : qreal(INT_MAX / 256);
        for (bool again = !wraps;; again = false) {
            qreal y = frame.topMargin();
            qreal widest = 0;
            for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
                QTextLayout *layout = block.layout();
                layout->setTextOption(option);
                layout->beginLayout();
                qreal height = 0;
                for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
                    line.setLeadingIncluded(true);
                    line.setLineWidth(width);
                    line.setPosition(QPointF(0, height));
                    height += line.height();
                    widest = qMax(widest, line.naturalTextWidth());
                }
                layout->endLayout();
                layout->setPosition(QPointF(frame.leftMargin(), y));
                y += height;
            }
            if (again) {
                width = qMax<qreal>(qCeil(widest), 1);
                continue;
            }
            // As wide as its widest line: the label's size hint takes the width that its
            // text needs, as with the toolkit's own layout.
            m_lineWidth = width;
            m_size = QSizeF(qCeil(widest) + across, y + frame.bottomMargin());
            return;
        }
    }

protected:
    void documentChanged(int, int, int) override
    {
        layOut();
        emit documentSizeChanged(m_size);
        emit update();
    }

private:
    QSizeF m_size;
    qreal m_lineWidth = 0;
};

} // namespace

void breakWordsWiderThanLine(QLabel *label)
{
    // A selectable label lays its text out in a document of its own.
    label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse);
    auto *document = label->findChild<QTextDocument *>();
    if (!document || dynamic_cast<WordBreakLayout *>(document->documentLayout()))
        return;
    auto *layout = new WordBreakLayout(document);
    document->setDocumentLayout(layout);
    layout->layOut();
    label->updateGeometry();
    label->update();
}

} // namespace marlow2
