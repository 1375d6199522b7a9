// SPDX-License-Identifier: MIT
// The cylinder pane reads its texts with the locale-blind leading-number parse: only a property
// outside 0 … 255 (and a single beyond the single range) is refused.
#include "io/little_endian.h"
#include "support/tree_fixture.h"
#include "window_driver.h"

#include <QLocale>

#include <bit>
#include <cfloat>
#include <optional>

namespace kvtest {
namespace {

using kv::klz::PrimitiveKind;

QString q(const char* s) { return QString::fromUtf8(s); }

// A window ready for a save: it writes a tree with one object that owns one cylinder and one face,
// opens it, selects the object, presses Command9 and selects the record's row. The members are
// built in this order because path asks dir for its name.
struct CylinderWindow {
    TempDir dir;
    TreeFixture tree;
    std::filesystem::path path = dir.file("tree.klz");
    WindowDriver ui;

    explicit CylinderWindow(float x = 2.0f)
    {
        tree.names = {"column"};
        tree.of(PrimitiveKind::Cylinder) = {0};
        tree.of(PrimitiveKind::Face) = {0};
        ByteBuilder file = tree.build();
        // Property 9 and the x of 2.0 are values that no case for rows 0 and 1 expects, so a save
        // that wrote nothing would fail there.
        file.u8(record() + 3, 9);
        file.f32(record() + 8, x);
        writeFile(path, file.bytes());
        ui.open(path);
        ui.clickItem(q("List1"), 0);
        ui.click(q("Command9"));
        ui.clickItem(q("List5"), 0);
    }
    // Depends on what the tree holds, so the constructor calls it only after the names and both
    // kinds are filled in.
    std::size_t record() const { return tree.recordOffset(PrimitiveKind::Cylinder, 0); }
    Bytes disk() const { return readFile(path); }
};

struct LenientCase {
    int row;
    const char* text;
    // For row 0 this is the value of the single property byte; for rows 1 to 3 it is the bit
    // pattern of a float.
    std::optional<std::uint32_t> stored; // the field's bits; nullopt: refused
};

// Comparing bits is stricter than comparing floats: 0.0 and -0.0 are equal as floats but differ
// here in the top bit.
std::uint32_t single(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(KolvexCylinder, LeadingNumberTexts)
{
    // Property texts are rounded half to even before the range check: "2.5" gives 2, "3.5" gives
    // 4, and "255.5" would give 256, so it is refused. In the other rows blanks between digits are
    // skipped ("1 2.5" is 12.5), and the number ends at the first character that cannot continue
    // it.
    const LenientCase cases[] = {
        {3, "", single(0.0f)},
        {3, "abc", single(0.0f)},
        {0, "2.5", 2},
        {0, "3.5", 4},
        {0, "255.4", 255},
        {0, "255.5", std::nullopt},
        {0, "-0.4", 0},
        {0, "-1", std::nullopt},
        {0, "kg", 0},
        {1, "1 2.5", single(12.5f)},
        {1, "7kg", single(7.0f)},
        {1, "1,5", single(1.0f)},
        {1, " \t-.5e1x", single(-5.0f)},
        {2, "-3.4028235e38", single(-FLT_MAX)},
        {2, "1e39", std::nullopt},
    };
    for (const LenientCase& c : cases) {
        SCOPED_TRACE(std::string("Text7(") + std::to_string(c.row) + ") '" + c.text + "'");
        // A fresh window for each case, so the message count starts from zero and no earlier save
        // has touched the file.
        CylinderWindow w;
        const Bytes before = w.disk();
        w.ui.type(QStringLiteral("Text7(%1)").arg(c.row), q(c.text));
        w.ui.click(q("Command12"));
        const Bytes after = w.disk();
        if (!c.stored) {
            EXPECT_EQ(after, before);
            ASSERT_EQ(w.ui.dialogs.messages.size(), 1u);
            EXPECT_EQ(w.ui.window().focusWidget(), w.ui.get(QStringLiteral("Text7(%1)").arg(c.row)));
            continue;
        }
        EXPECT_TRUE(w.ui.dialogs.messages.empty());
        // The property lies at byte 3 and the singles follow from byte 8: row 1 at 8, row 2 at 12,
        // row 3 at 16.
        const std::size_t at = w.record() + (c.row == 0 ? 3 : 4 + 4 * static_cast<std::size_t>(c.row));
        const std::uint32_t bits = c.row == 0 ? std::to_integer<std::uint32_t>(after[at])
                                              : kv::loadLE<std::uint32_t>(after.data() + at);
        EXPECT_EQ(bits, *c.stored);
        // Nothing outside the field changes.
        for (std::size_t o : differingOffsets(before, after))
            EXPECT_TRUE(o >= at && o < at + (c.row == 0 ? 1 : 4)) << o;
    }
}

TEST(KolvexCylinder, ZeroThenSaveKeepsLeadBytesAndLink)
{
    CylinderWindow w;
    const Bytes before = w.disk();
    // Zeroing changes the boxes; the file is written by the save that follows.
    w.ui.click(q("Command13"));
    w.ui.click(q("Command12"));
    Bytes expected = before;
    expected[w.record() + 3] = std::byte{0};
    // Twelve bytes cover the three singles, offsets 8 to 19. Bytes 0 to 2 and 4 to 7 of the record
    // must stay as they were.
    std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(w.record() + 8), 12, std::byte{0});
    EXPECT_EQ(w.disk(), expected);
}

// The default locale is shared by the whole process, so it is set back to C after each test to
// keep the comma out of other tests.
class CylinderCommaLocale : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(CylinderCommaLocale, ShownCommaTextSavesUnchangedButTypedCommaStopsTheNumber)
{
    CylinderWindow shown(1.5f);
    EXPECT_EQ(shown.ui.text(q("Text7(1)")), q("1,5"));
    const Bytes before = shown.disk();
    // The shown "1,5" would parse as 1.0. The file staying equal proves that a box nobody typed in
    // keeps its stored 1.5.
    shown.ui.click(q("Command12"));
    EXPECT_EQ(shown.disk(), before);

    CylinderWindow typed(2.0f);
    typed.ui.type(q("Text7(1)"), q("1,5"));
    typed.ui.click(q("Command12"));
    EXPECT_EQ(kv::loadLE<std::uint32_t>(typed.disk().data() + typed.record() + 8), single(1.0f));
}

} // namespace
} // namespace kvtest
