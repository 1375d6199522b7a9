// SPDX-License-Identifier: MIT
#include "about_pane.h"

#include "common/placement.h"
#include "common/style.h"
#include "window_look.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace norvane {

namespace {

const QColor TitleBlue(0, 0, 192);

// Makes one centred line of the pane. The box is read-only but not disabled, so its text can still
// be selected and copied.
QLineEdit* makeLine(QWidget* parent, const QString& name, const QRect& rect, QPoint origin, const QString& text,
                    const QString& accessibleName)
{
    auto* line = kvapp::placePixels(makeTextBox(parent, TitleBlue, LargePoints), name, rect, origin);
    line->setReadOnly(true);
    // Plain text on the pane: no frame and no fill of its own, so that the author and web lines,
    // whose rectangles overlap, never cover each other.
    line->setFrame(false);
    line->setAutoFillBackground(false);
    line->setAlignment(Qt::AlignCenter);
    line->setText(text);
    line->setAccessibleName(accessibleName);
    return line;
}

void makeBand(QWidget* parent, const QString& name, const QRect& rect, QPoint origin, const QColor& colour)
{
    auto* band = kvapp::placePixels(new QWidget(parent), name, rect, origin);
    kvapp::setBackground(band, colour);
}

} // namespace

// Builds the pane once, with fixed positions. The widgets are children of the pane or of its inner
// frame, so Qt deletes them together with it.
AboutPane::AboutPane(const QIcon& icon, QWidget* client) : QFrame(client)
{
    const QPoint pane(0, 0);
    kvapp::placePixels(this, QStringLiteral("Frame1"), QRect(0, 0, 345, 289), QPoint());
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    kvapp::setBackground(this, WindowGrey);

    const QRect innerRect(8, 4, 329, 273);
    auto* inner = kvapp::placePixels(makeFrame(this), QStringLiteral("Frame5"), innerRect, pane);
    // The inner frame is placed with the origin (0, 0) of the pane, but its own children all take
    // its corner, (8, 4), as their origin.
    const QPoint origin = innerRect.topLeft();

    makeLine(inner, QStringLiteral("Text7"), QRect(69, 76, 201, 15), origin, QStringLiteral("Norvane 1.0"),
             QStringLiteral("Program"));
    auto* image = kvapp::placePixels(new QLabel(inner), QStringLiteral("Image1"), QRect(152, 92, 32, 32), origin);
    image->setPixmap(icon.pixmap(QSize(32, 32)));
    image->setAccessibleName(QStringLiteral("Program icon"));
    makeLine(inner, QStringLiteral("Text5"), QRect(24, 132, 281, 20), origin, QStringLiteral("Norvane project, 2026"),
             QStringLiteral("Author"));
    // This line starts at 148, while the one above covers 132 to 151, so the two share four pixel
    // rows.
    makeLine(inner, QStringLiteral("Text6"), QRect(32, 148, 273, 20), origin, QStringLiteral("Mission text tool"),
             QStringLiteral("Description"));

    // Nothing is connected to the button here; okButton() hands it out for that.
    ok_ = kvapp::placePixels(new QPushButton(QStringLiteral("OK"), inner), QStringLiteral("Command2"), QRect(128, 172, 81, 17), origin);
    kvapp::setButtonFace(ok_, QColor(235, 235, 235));

    // The bands are 9 pixels high but start 8 apart, so neighbours share a row. Later siblings lie
    // on top: blue covers row 204 of white and red covers row 212 of blue, so the order of these
    // calls decides what is seen.
    makeBand(inner, QStringLiteral("Shape1"), QRect(144, 196, 49, 9), origin, Qt::white);
    makeBand(inner, QStringLiteral("Shape2"), QRect(144, 204, 49, 9), origin, QColor(0, 0, 255));
    makeBand(inner, QStringLiteral("Shape3"), QRect(144, 212, 49, 9), origin, QColor(255, 0, 0));

    // An explicit hide keeps the pane hidden when its parent is shown; it appears only once it is
    // shown itself.
    hide();
}

} // namespace norvane
