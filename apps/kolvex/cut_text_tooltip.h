// SPDX-License-Identifier: MIT
#pragma once
// A list item whose text the list cuts short (too long for the list's width, or scrolled partly
// out of view) shows its whole text in a tooltip; an item shown whole shows none.
class QAbstractItemView;

namespace kolvex {

// Sets the view's item delegate to one that paints as the default one and answers tooltips so.
void showCutTextsInToolTips(QAbstractItemView* view);

} // namespace kolvex
