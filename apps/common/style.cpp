// SPDX-License-Identifier: MIT
#include "common/style.h"

#include <QFontDatabase>
#include <QApplication>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

// Resources of a static library are linked in only when named; the macro names a global function.
static void initFontResources() { Q_INIT_RESOURCE(kv_fonts); }

namespace kvapp {

void setBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

void setButtonFace(QPushButton* button, const QColor& colour)
{
    // A style sheet set again on a shown button drops the font it inherited: keep it explicit.
    const QFont font = button->font();
    const QString name = button->objectName();
    const QString selector = name.isEmpty() ? QStringLiteral("QPushButton")
                                            : QStringLiteral("QPushButton[objectName=\"%1\"]").arg(name);
    button->setStyleSheet(QStringLiteral(
        "%1 { background-color: %2; border: 1px solid #808080; border-radius: 2px; }"
        // A style sheet drops the style's focus rectangle: the keyboard's button shows by its border.
        "%1:focus { border: 2px solid palette(highlight); }"
        "%1:pressed { background-color: %3; border-style: inset; }"
        "%1:disabled { color: #808080; }")
        .arg(selector, colour.name(), colour.darker(120).name()));
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colour);
    button->setPalette(palette);
    button->setFont(font);
}

QString bundledFontFamily()
{
    static const QString family = [] {
        initFontResources();
        QString name;
        for (const char* face : {":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-Bold.ttf"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(face));
            const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
            if (name.isEmpty() && !families.isEmpty())
                name = families.first();
        }
        return name.isEmpty() ? QStringLiteral("Liberation Sans") : name;
    }();
    return family;
}

QFont windowFont(double pointSize, bool bold)
{
    QFont font(bundledFontFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

void useBundledFont()
{
    // QApplication's, not QGuiApplication's: it also drops the fonts a theme gives widget classes
    // (Windows: menus, message boxes, item views).
    QApplication::setFont(windowFont(DefaultPoints, false));
}

} // namespace kvapp
