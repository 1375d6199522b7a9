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
