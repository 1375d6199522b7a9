// SPDX-License-Identifier: MIT
#include "cut_text_tooltip.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace kolvex {

namespace {

// Answers an item view's tooltip events and leaves painting and other help events to the base
// delegate. For a valid index, helpEvent completes a copy of the style option, and isCut compares
// the text's needed width with the part the viewport shows. The full text is then shown, or an
// open tooltip hidden.
class CutTextToolTip final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QStyleOptionViewItem item = option;
        // Fills in the item's text and font, which isCut measures.
        initStyleOption(&item, index);
        if (!isCut(item, view)) {
            QToolTip::hideText();
            // True marks the event as handled, so the base delegate gets no turn to show a tooltip
            // of its own.
            return true;
        }
        QToolTip::showText(event->globalPos(), item.text, view->viewport(), option.rect);
        return true;
    }

private:
    // The text needs more width than the part of its rectangle that the viewport shows.
    static bool isCut(const QStyleOptionViewItem& item, const QAbstractItemView* view)
    {
        if (item.text.isEmpty())
            return false;
        const QStyle* style = view->style();
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, view);
        const QRect shown = textRect.intersected(view->viewport()->rect());
        // The style keeps this margin on each side of an item's text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const int needed = item.fontMetrics.horizontalAdvance(item.text) + 2 * margin;
        // The first test catches text scrolled off to the left, the second a lack of room: an
        // advance of 100 with a margin of 3 needs 106, so 105 visible pixels count as cut.
        return shown.left() > textRect.left() || shown.width() < needed;
    }
};

} // namespace

void showCutTextsInToolTips(QAbstractItemView* view)
{
    // setItemDelegate does not take ownership; the view as parent frees the delegate.
    view->setItemDelegate(new CutTextToolTip(view));
}

} // namespace kolvex
