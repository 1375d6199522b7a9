// SPDX-License-Identifier: MIT
#include "common/keyboard.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Two buttons and a text box in a shown window, with the Enter handling installed once on their
// parent. The widget comes first because the controls take it as parent while the members are
// initialized; it also deletes them.
struct Window {
    QWidget widget;
    QPushButton* first = new QPushButton(QStringLiteral("first"), &widget);
    QPushButton* second = new QPushButton(QStringLiteral("second"), &widget);
    QLineEdit* box = new QLineEdit(&widget);
    int firstClicks = 0;
    int secondClicks = 0;

    Window()
    {
        second->move(0, 40);
        box->move(0, 80);
        QObject::connect(first, &QPushButton::clicked, [this] { ++firstClicks; });
        QObject::connect(second, &QPushButton::clicked, [this] { ++secondClicks; });
        kvapp::pressFocusedButtonOnEnter(&widget);
        widget.show();
    }
};

} // namespace

TEST(EnterPressesButton, ReturnAndEnterPressTheFocusedButtonOnly)
{
    // Each key gets its own window, so the click counts start from zero.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        Window w;
        w.second->setFocus();
        QTest::keyClick(w.second, key);
        EXPECT_EQ(w.secondClicks, 1);
        EXPECT_EQ(w.firstClicks, 0);
        // The keypad's Enter arrives with this modifier, which must not count as a held key the
        // way Ctrl does in the next test.
        QTest::keyClick(w.second, key, Qt::KeypadModifier);
        EXPECT_EQ(w.secondClicks, 2);
    }
}

TEST(EnterPressesButton, LeavesOtherKeysDisabledButtonsAndOtherControlsAlone)
{
    Window w;
    // Enter with Ctrl held does not press the button, nor does a letter key.
    QTest::keyClick(w.first, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(w.first, Qt::Key_A);
    EXPECT_EQ(w.firstClicks, 0);
    QTest::keyClick(w.first, Qt::Key_Space); // Space works as before
    EXPECT_EQ(w.firstClicks, 1);

    w.first->setEnabled(false);
    // The count stays at the 1 that Space left.
    QTest::keyClick(w.first, Qt::Key_Return);
    EXPECT_EQ(w.firstClicks, 1);

    int returns = 0;
    QObject::connect(w.box, &QLineEdit::returnPressed, [&returns] { ++returns; });
    QTest::keyClick(w.box, Qt::Key_Return);
    // In a text box the key still reaches the box and presses no button in its place.
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(w.secondClicks, 0);
}

TEST(ReturnKey, ItsActionUsesTheKeyUpOnlyWhenItActs)
{
    QWidget window;
    auto* box = new QLineEdit(&window);
    // What the action returns: true uses the key up, false lets it go on to the box.
    bool acts = true;
    int actions = 0;
    int returns = 0;
    kvapp::onReturnKey(box, [&] {
        // Counted before returning, so actions tells how often the action was asked, even when it
        // declines.
        ++actions;
        return acts;
    });
    QObject::connect(box, &QLineEdit::returnPressed, [&returns] { ++returns; });
    window.show();

    QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(returns, 0); // used up
    acts = false;
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(actions, 2);
    EXPECT_EQ(returns, 1); // went on to the box
    // Neither Shift with Return nor another key asks the action at all, so the count stays at 2.
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(actions, 2);
}
