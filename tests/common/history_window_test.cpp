// SPDX-License-Identifier: MIT
#include "common/history_texts.h"
#include "common/history_window.h"

#include "support/caption_fit.h"

#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

// In both languages, with no step and with the note on dropped steps, the history window's
// captions fit in the bundled font, its button whole at its caption's width, and Escape closes it.
TEST(HistoryWindow, CaptionsFitAndEscapeCloses)
{
    kv::history::WriteHistory dropping(1);
    for (const char16_t* where : {u"Объект 1, Сфера, Клиппинг № 2", u"Объект 1, Куб, Клиппинг № 1"}) {
        kv::history::WriteStep step;
        step.where = where;
        dropping.record(std::move(step));
    }
    ASSERT_EQ(dropping.droppedTotal(), 1u);
    for (const kvapp::HistoryTexts& texts : {kvapp::russianHistoryTexts(), kvapp::englishHistoryTexts()})
    for (const kv::history::WriteHistory& history : {kv::history::WriteHistory{}, dropping}) {
        SCOPED_TRACE(texts.goTo.toStdString() + ", dropped " + std::to_string(history.droppedTotal()));
        kvapp::HistoryWindow window(texts, nullptr);
        window.showSteps(history);
        window.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QStringList faults = kvtest::captionsThatDoNotFit(&window);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        QTest::keyClick(window.list(), Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
    }
}
