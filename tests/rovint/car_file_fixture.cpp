// SPDX-License-Identifier: MIT
#include "car_file_fixture.h"

#include "rovint/startup.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

namespace kvtest {

// Builds car index files from numbered records and runs the editor window on one of them.
// carFile() fills record n from the small functions here, which tests can call again for the
// values they expect. Editor::start() must come first, because the other members look up their
// controls in the window it creates and throw if one is missing.
std::string systemNameOf(int n) { return "sys" + std::to_string(n); }
std::string modelOf(int n) { return "cars\\model" + std::to_string(n) + ".4ds"; }
std::string shadowModelOf(int n) { return "shadow" + std::to_string(n); }

QString carNameOf(int n)
{
    return n == 1 ? FirstRecordName : QStringLiteral("Машина %1").arg(n);
}

std::string carNameBytesOf(int n)
{
    // Must spell the same name as carNameOf(), one byte a letter.
    return n == 1 ? "\xCF\xE5\xF0\xE2\xE0\xFF" : "\xCC\xE0\xF8\xE8\xED\xE0 " + std::to_string(n);
}

Bytes carFile(int records)
{
    kvtest::ByteBuilder b(static_cast<std::size_t>(records) * RecordSize);
    for (int n = 1; n <= records; ++n) {
        const std::size_t base = static_cast<std::size_t>(n - 1) * RecordSize;
        b.text(base + 0, systemNameOf(n));
        const std::string model = modelOf(n);
        // Record 2's model has 15 characters, so 17 spaces fill its 32 bytes.
        b.text(base + 32, n % 2 == 0 ? model + std::string(32 - model.size(), ' ') : model);
        b.text(base + 64, shadowModelOf(n));
        b.text(base + 96, carNameBytesOf(n));
        b.pattern(base + 128, 40, static_cast<std::uint8_t>(n));
    }
    return b.bytes();
}

Bytes zeroPadded(std::string_view text, std::size_t width)
{
    Bytes b = kvtest::bytesOf(text);
    // Longer text would be cut to width here.
    b.resize(width, std::byte{0});
    return b;
}

void Editor::start(const Bytes& file)
{
    // The file must exist before the window starts on its directory.
    kvtest::writeFile(path, file);
    window = rovint::startRovint(qtPath(dir.path()), dialogs);
    if (!window)
        throw std::runtime_error("the window did not start");
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        throw std::runtime_error("the window was not exposed");
}

QLineEdit* Editor::text(int i) const
{
    auto* box = window->findChild<QLineEdit*>(QStringLiteral("Text%1").arg(i));
    if (!box)
        throw std::runtime_error("no Text box");
    return box;
}

QListWidget* Editor::list() const
{
    auto* list = window->findChild<QListWidget*>(QStringLiteral("List1"));
    if (!list)
        throw std::runtime_error("no List1");
    return list;
}

QPushButton* Editor::save() const
{
    auto* button = window->findChild<QPushButton*>(QStringLiteral("Command2"));
    if (!button)
        throw std::runtime_error("no Command2");
    return button;
}

void Editor::clickRow(int row) const
{
    QListWidget* l = list();
    // visualItemRect() is relative to the viewport, so a row scrolled out of view would put the
    // click outside it.
    l->scrollToItem(l->item(row));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
}

} // namespace kvtest
