// SPDX-License-Identifier: MIT
#pragma once
// Whether every caption of a window fits its control in the bundled font: the text of each label,
// push button, check box, radio button and frame title measured with the control's own font
// against the room its rectangle leaves inside frame, margins and indent. Menus (the menu bar,
// its menus and the context menus of the window's controls) and item views size themselves to
// their texts: they must be drawn in the bundled font.
#include "common/style.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QAbstractItemView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

namespace kvtest {

namespace caption_fit_detail {

inline QString where(const QWidget* w, const QString& text)
{
    return QStringLiteral("%1 \"%2\"").arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                                       : w->objectName(),
                                           text);
}

// A caption's text as drawn: the mnemonic's ampersand is not drawn.
inline QString drawnText(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// The widget's font must be the bundled family: a fallback face would measure something else.
inline void checkFamily(const QWidget* w, const QString& text, QStringList& faults)
{
    const QString family = QFontInfo(w->font()).family();
    if (family != kvapp::bundledFontFamily())
        faults << where(w, text) + QStringLiteral(": drawn in \"%1\", not the bundled font").arg(family);
}

inline void checkLabel(const QLabel* label, QStringList& faults)
{
    if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()))
        return;  // rich text lays itself out; our fixed captions are plain
    const QString text = label->text();
    const QFontMetrics metrics(label->font());
    QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    const int indent = label->indent() > 0 ? label->indent() : (label->frameWidth() > 0 ? metrics.horizontalAdvance(QLatin1Char('x')) / 2 : 0);
    if (label->alignment() & (Qt::AlignLeft | Qt::AlignRight))
        room.adjust(indent, 0, 0, 0);
    if (label->wordWrap()) {
        const QRect needed = metrics.boundingRect(room, Qt::TextWordWrap | label->alignment(), text);
        if (needed.height() > room.height() || needed.width() > room.width())
            faults << where(label, text)
                          + QStringLiteral(": needs %1x%2 px wrapped, has %3x%4").arg(needed.width()).arg(needed.height())
                                .arg(room.width()).arg(room.height());
        return;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const int height = metrics.height() + (static_cast<int>(lines.size()) - 1) * metrics.lineSpacing();
    if (width > room.width() || height > room.height())
        faults << where(label, text)
                      + QStringLiteral(": needs %1x%2 px, has %3x%4").arg(width).arg(height).arg(room.width()).arg(room.height());
}

inline void checkButton(const QAbstractButton* button, QStringList& faults)
{
    const QString text = drawnText(button->text());
    const QFontMetrics metrics(button->font());
    const QStyle* style = button->style();
    int width = metrics.horizontalAdvance(text);
    int room = button->width();
    if (qobject_cast<const QPushButton*>(button)) {
        // Inside the bevel and the style's margin on either side; the icon and its gap take their part.
        QStyleOptionButton option;
        option.initFrom(button);
        room -= 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button) + 4;
        if (!button->icon().isNull())
            width += button->iconSize().width() + 4;
    } else {
        // Check boxes and radio buttons: the indicator and its spacing come first.
        const bool check = qobject_cast<const QCheckBox*>(button) != nullptr;
        room -= style->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, button)
                + style->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr,
                                     button);
    }
    if (width > room || metrics.height() > button->height())
        faults << where(button, text)
                      + QStringLiteral(": needs %1x%2 px, has %3x%4").arg(width).arg(metrics.height()).arg(room).arg(button->height());
}

inline void checkFrame(const QGroupBox* frame, QStringList& faults)
{
    const QString text = drawnText(frame->title());
    QStyleOptionGroupBox option;
    option.initFrom(frame);
    option.text = text;
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = frame->alignment();
    const QRect label = frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
    const int width = QFontMetrics(frame->font()).horizontalAdvance(text);
    if (label.left() < 0 || label.left() + width > frame->width())
        faults << where(frame, text) + QStringLiteral(": needs %1 px from %2, has %3").arg(width).arg(label.left()).arg(frame->width());
}

} // namespace caption_fit_detail

// The captions under root that do not fit (or are not drawn in the bundled font), one line each;
// empty when all fit. Hidden controls count too: a pane shown later has fixed captions as well;
// but a hidden control that a layout places gets its room only when shown. Other top-level
// windows among root's children are left out.
inline QStringList captionsThatDoNotFit(const QWidget* root)
{
    using namespace caption_fit_detail;
    QStringList faults;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (auto* menu = qobject_cast<const QMenu*>(w)) {
            checkFamily(menu, menu->title(), faults);
            continue;
        }
        if (w->window() != root->window())
            continue;  // a window of its own (kolvex's plan) lays itself out
        if (w->isHidden() && w->parentWidget() && w->parentWidget()->layout() &&
            w->parentWidget()->layout()->indexOf(w) >= 0)
            continue;
        if (w->contextMenuPolicy() == Qt::ActionsContextMenu && !w->actions().isEmpty()) {
            // The menu Qt makes for such a control: no parent, the control's actions.
            QMenu menu;
            menu.addActions(w->actions());
            checkFamily(&menu, where(w, QStringLiteral("context menu")), faults);
        }
        if (qobject_cast<const QMenuBar*>(w) || qobject_cast<const QAbstractItemView*>(w))
            checkFamily(w, QString(), faults);
        if (auto* label = qobject_cast<const QLabel*>(w); label && !label->text().isEmpty()) {
            checkFamily(label, label->text(), faults);
            checkLabel(label, faults);
        } else if (auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->text().isEmpty()) {
            checkFamily(button, button->text(), faults);
            checkButton(button, faults);
        } else if (auto* frame = qobject_cast<const QGroupBox*>(w); frame && !frame->title().isEmpty()) {
            checkFamily(frame, frame->title(), faults);
            checkFrame(frame, faults);
        }
    }
    return faults;
}

} // namespace kvtest
