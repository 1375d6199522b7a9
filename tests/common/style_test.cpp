// SPDX-License-Identifier: MIT
#include "common/placement.h"
#include "common/style.h"

#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// A button restyled while shown keeps the font it inherited from its frame.
TEST(ButtonFace, RestylingKeepsTheInheritedFont)
{
    QFrame frame;
    frame.setFont(kvapp::windowFont(8.25));
    auto* button = new QPushButton("x", &frame);
    button->setObjectName("Command4");
    kvapp::setButtonFace(button, QColor(220, 220, 220));
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    kvapp::setButtonFace(button, QColor(50, 250, 50));
    kvapp::setButtonFace(button, QColor(220, 220, 220));
    button->ensurePolished();
    EXPECT_TRUE(button->font().bold());
    EXPECT_DOUBLE_EQ(button->font().pointSizeF(), 8.25);
    EXPECT_TRUE(button->styleSheet().contains("#dcdcdc"));
}

// Twips become pixels at 15 a pixel, to the nearest pixel, on both sides of zero.
TEST(Placement, TwipsRoundToTheNearestPixel)
{
    struct Case {
        int twips;
        int pixels;
    };
    for (const Case c : {Case{0, 0}, Case{7, 0}, Case{8, 1}, Case{15, 1}, Case{160, 11}, Case{285, 19},
                         Case{2055, 137}, Case{10680, 712}, Case{-120, -8}, Case{-232, -15}, Case{-233, -16}})
        EXPECT_EQ(kvapp::twips(c.twips), c.pixels) << c.twips;

    QWidget parent;
    auto* child = kvapp::placeTwips(new QWidget(&parent), QStringLiteral("Text2(0)"), 2280, 720, 2055, 285);
    EXPECT_EQ(child->objectName(), QStringLiteral("Text2(0)"));
    EXPECT_EQ(child->geometry(), QRect(152, 48, 137, 19));
}

// A rectangle in the window's client pixels lands relative to its parent's origin.
TEST(Placement, ClientPixelsAreTakenRelativeToTheParent)
{
    QWidget window;
    auto* frame = kvapp::placePixels(new QWidget(&window), QStringLiteral("Frame1"), QRect(392, 8, 225, 433));
    auto* list = kvapp::placePixels(new QWidget(frame), QStringLiteral("List1"), QRect(400, 24, 209, 379));
    auto* box = kvapp::placePixels(new QWidget(frame), {}, QRect(400, 30, 10, 10), QPoint(390, 0));
    EXPECT_EQ(frame->geometry(), QRect(392, 8, 225, 433));
    EXPECT_EQ(list->geometry(), QRect(8, 16, 209, 379));
    EXPECT_EQ(box->geometry(), QRect(10, 30, 10, 10));
    EXPECT_TRUE(box->objectName().isEmpty());
}
