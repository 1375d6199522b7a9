// SPDX-License-Identifier: MIT
// The six record editor panes, run over one table of kinds: show, edit and save, unedited
// round trips, zero, refusals and file errors; checked byte by byte against the file.
#include "common/qt_text.h"
#include "io/little_endian.h"
#include "klz/fields.h"
#include "support/tree_fixture.h"
#include "window_driver.h"

#include <QLocale>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>

namespace kvtest {
namespace {

using kv::FieldType;
using kv::klz::PrimitiveKind;

// Drives the real editor window through named widgets and compares box texts, recorded dialog
// messages and file bytes with what the field tables and literal values predict. KindCase rows
// carry the widget names of one pane; they feed the parameterized suite, and the plain tests pick
// single rows by index. PaneWindow owns a temporary directory, an in-memory file image and the
// window. Field values go into the image with setBits before showItem, because showItem writes the
// image to disk and opens it. After that a test types, clicks and rereads the file, taking its own
// snapshot before the click it wants to judge.
QString q(const char* s) { return QString::fromUtf8(s); }

// The widget names are data because the driver finds controls by name. The field boxes is only a
// base name, to which boxName adds the row number, while the other strings are complete names.
struct KindCase {
    PrimitiveKind kind;
    const char* button;
    const char* frame;
    const char* list;
    const char* boxes;
    const char* zero;
    const char* save;
};

// The order is part of the contract: BoxLanding and TypedCase refer to rows by index, and several
// tests take Kinds[3] as the sphere pane. The button numbers follow no single rule. Save is one
// above zero for the sphere (16, 17) but one below it for the cylinder (13, 12), so the names
// can't be computed.
const KindCase Kinds[] = {
    {PrimitiveKind::Face, "Command4", "FrameSCEN", "List2", "Text2", "Command22", "Command23"},
    {PrimitiveKind::RotatedBox, "Command5", "FrameRB", "List4", "Text3", "Command21", "Command20"},
    {PrimitiveKind::Box, "Command6", "FrameKUB", "List3", "Text4", "Command18", "Command19"},
    {PrimitiveKind::Sphere, "Command7", "FrameSF", "List7", "Text5", "Command16", "Command17"},
    {PrimitiveKind::Plane, "Command8", "FrameRES", "List6", "Text6", "Command14", "Command15"},
    {PrimitiveKind::Cylinder, "Command9", "FrameCIL", "List5", "Text7", "Command13", "Command12"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// KindCase. With it a failing parameter prints as its frame name instead of a dump of bytes.
void PrintTo(const KindCase& c, std::ostream* out) { *out << c.frame; }

// Row 1 of the sphere case gives "Text5(1)".
QString boxName(const KindCase& c, std::size_t row) { return QStringLiteral("%1(%2)").arg(q(c.boxes)).arg(row); }

// Row i of this table describes box i of the pane, so the tests use one row number for the type,
// the offset, the label and the box.
std::span<const kv::klz::FieldSpec> table(const KindCase& c) { return kv::klz::fieldTable(c.kind); }

// Object 0 owns records 1 and 2 of every kind; records 0 and 3 belong to no object.
struct PaneWindow {
    // Declared first because path is initialized from it, and therefore destroyed last, after the
    // window that has the file open.
    TempDir dir;
    TreeFixture tree;
    std::filesystem::path path = dir.file("tree.klz");
    // The file image in memory. Changing it has no effect on the disk until it is written out.
    ByteBuilder file;
    WindowDriver ui;
    // A reference, so the case must outlive the window. Both the test parameters and the entries
    // of Kinds do.
    const KindCase& kind;

    explicit PaneWindow(const KindCase& c) : kind(c)
    {
        // Two names make objects 0 and 1, so 9 in the owner lists below matches neither. The
        // unowned records around the owned pair keep list positions and record numbers apart,
        // which exposes code that mixes the two up.
        tree.names = {"obj", "other"};
        for (PrimitiveKind k : kv::klz::AllKinds)
            tree.of(k) = {9, 0, 0, 9};
        file = tree.build();
    }

    // Converts a position in the pane's list to a file offset: item 0 is record 1 and item 1 is
    // record 2, since record 0 belongs to no object.
    std::size_t record(std::size_t item) const { return tree.recordOffset(kind.kind, item + 1); }
    std::size_t fieldAt(std::size_t item, std::size_t row) const
    {
        // The offset comes from the program's own field table, so checks based on this can't
        // notice a wrong table entry. TypedValuesLandAtTheirFieldsOffsets uses literal offsets for
        // that.
        return record(item) + static_cast<std::size_t>(table(kind)[row].offset);
    }
    // Takes raw bits rather than a number, so that NaN payloads and the sign of -0 reach the image
    // unchanged. Narrow fields keep the low bits: 0x8000 in an I16 is -32768. Call it before
    // showItem.
    void setBits(std::size_t item, std::size_t row, std::uint32_t bits)
    {
        const std::size_t at = fieldAt(item, row);
        switch (table(kind)[row].type) {
        case FieldType::U8: file.u8(at, static_cast<std::uint8_t>(bits)); break;
        case FieldType::I16: file.u16(at, static_cast<std::uint16_t>(bits)); break;
        // Stored as an integer, so the pattern never passes through a float.
        case FieldType::F32: file.i32(at, static_cast<std::int32_t>(bits)); break;
        }
    }
    // Writes the fixture, opens it, selects object 0, opens the pane and shows item.
    void showItem(int item)
    {
        // The order of these steps matters: the file must exist before it is opened, and an object
        // must be selected before its records are in the list to be clicked.
        writeFile(path, file.bytes());
        ui.open(path);
        ui.clickItem(q("List1"), 0);
        ui.click(q(kind.button));
        ui.clickItem(q(kind.list), item);
    }
    QString box(std::size_t row) const { return ui.text(boxName(kind, row)); }
    // Reads the file afresh on each call, so a result kept from before a click is a true snapshot.
    Bytes disk() const { return readFile(path); }
};

// Distinct values per row: the property 200, vertices -100·row, singles row + 0.25.
std::uint32_t plainBits(FieldType type, std::size_t row)
{
    // Row 3 as an I16 is -300, stored as 65236 (0xFED4). Row 7 as an F32 is 7.25; a quarter is
    // exact in binary, so the shown text needs no rounding.
    switch (type) {
    case FieldType::U8: return 200;
    case FieldType::I16: return static_cast<std::uint16_t>(-100 * static_cast<int>(row));
    case FieldType::F32: return std::bit_cast<std::uint32_t>(static_cast<float>(row) + 0.25f);
    }
    // Reached only if type holds none of the three values above.
    return 0;
}

// The text a box should show for plainBits of the same type and row, for example "2.25" for an F32
// in row 2. The two functions must change together.
QString plainText(FieldType type, std::size_t row, QChar separator)
{
    switch (type) {
    case FieldType::U8: return q("200");
    case FieldType::I16: return QString::number(-100 * static_cast<int>(row));
    case FieldType::F32: return QString::number(row) + separator + q("25");
    }
    return {};
}

// Carries no state of its own; it only gives the TEST_P bodies below their KindCase.
class KolvexPane : public ::testing::TestWithParam<KindCase> {};

TEST_P(KolvexPane, ShowWritesOffsetAndEveryFieldsText)
{
    PaneWindow w(GetParam());
    // The fields must be filled before showItem. Distinct values make a box that shows its
    // neighbour's field fail.
    for (std::size_t row = 0; row < table(w.kind).size(); ++row)
        w.setBits(1, row, plainBits(table(w.kind)[row].type, row));
    w.showItem(1);
    EXPECT_TRUE(w.ui.get(q(w.kind.frame))->isVisible());
    EXPECT_EQ(w.ui.text(q("Text8")), QString::number(w.record(1)));
    for (std::size_t row = 0; row < table(w.kind).size(); ++row)
        EXPECT_EQ(w.box(row), plainText(table(w.kind)[row].type, row, u'.')) << row;

    // A second item proves that the offset in Text8 follows the selection and isn't left over from
    // the first.
    w.ui.clickItem(q(w.kind.list), 0);
    EXPECT_EQ(w.ui.text(q("Text8")), QString::number(w.record(0)));
    EXPECT_TRUE(w.ui.dialogs.messages.empty());
}

TEST_P(KolvexPane, SavingOneEditedFieldChangesOnlyItsBytes)
{
    PaneWindow w(GetParam());
    w.showItem(1);
    const Bytes before = w.disk();
    const std::size_t last = table(w.kind).size() - 1; // an F32 in every kind
    w.ui.type(boxName(w.kind, last), q("-7.5"));
    w.ui.click(q(w.kind.save));

    const Bytes after = w.disk();
    const std::size_t at = w.fieldAt(1, last);
    const auto changed = differingOffsets(before, after);
    // std::all_of is true for an empty range, so without this check a save that wrote nothing
    // would pass the next line.
    ASSERT_FALSE(changed.empty());
    // Only the bounds are checked, not the number of bytes, because some bytes of the new value
    // may equal the old ones. -7.5 is 0xC0F00000, whose two low bytes are zero.
    EXPECT_TRUE(std::all_of(changed.begin(), changed.end(), [&](std::size_t o) { return o >= at && o < at + 4; }));
    EXPECT_EQ(kv::loadLE<std::uint32_t>(after.data() + at), std::bit_cast<std::uint32_t>(-7.5f));
    EXPECT_EQ(w.box(last), q("-7.5")); // texts stay as typed
    EXPECT_TRUE(w.ui.dialogs.messages.empty());
}

TEST_P(KolvexPane, UneditedSaveKeepsAwkwardValuesByteForByte)
{
    // Values whose shown text doesn't lead back to the same bits. Reading "1" again gives
    // 0x3F800000, not 0x3F800001, so a save that parsed every box would alter the file; unedited
    // fields have to keep their stored bytes.
    const std::uint32_t singles[] = {
        0x3F800001u, // the single just above 1: shows "1"
        0x7FA12345u, // a NaN with a payload
        0x80000000u, // -0
        0x7F7FFFFFu, // the largest single
        0x4B7FFFFFu, // 16777215: seven digits round it
        0x00000001u, // the smallest subnormal
        0xFF800000u, // -infinity
    };
    PaneWindow w(GetParam());
    std::size_t next = 0;
    for (std::size_t row = 0; row < table(w.kind).size(); ++row) {
        switch (table(w.kind)[row].type) {
        case FieldType::U8: w.setBits(1, row, 0xFF); break;
        // Odd rows get -1 and even rows -32768, the lowest value of the type.
        case FieldType::I16: w.setBits(1, row, row % 2 ? 0xFFFFu : 0x8000u); break;
        // The counter moves on F32 rows only and wraps after seven, so a kind with fewer F32 rows
        // uses just the first entries.
        case FieldType::F32: w.setBits(1, row, singles[next++ % std::size(singles)]); break;
        }
    }
    w.showItem(1);
    const Bytes before = w.disk();
    w.ui.click(q(w.kind.save));
    EXPECT_EQ(w.disk(), before);
    EXPECT_TRUE(w.ui.dialogs.messages.empty());

    // Showing again and saving with one edit changes that field alone.
    w.ui.clickItem(q(w.kind.list), 1);
    w.ui.type(boxName(w.kind, 1), q("2"));
    w.ui.click(q(w.kind.save));
    // The earlier snapshot still serves as the reference, since the first save left the file equal
    // to it.
    const auto changed = differingOffsets(before, w.disk());
    const std::size_t at = w.fieldAt(1, 1);
    EXPECT_FALSE(changed.empty());
    EXPECT_TRUE(std::all_of(changed.begin(), changed.end(), [&](std::size_t o) { return o >= at && o < at + 4; }));
}

TEST_P(KolvexPane, ZeroThenSaveZeroesEveryFieldAndNothingElse)
{
    PaneWindow w(GetParam());
    for (std::size_t row = 0; row < table(w.kind).size(); ++row)
        if (table(w.kind)[row].type == FieldType::F32)
            w.setBits(1, row, 0x80000000u); // -0 shows "0" too, and must still be written as +0
    w.showItem(1);
    const Bytes before = w.disk();
    w.ui.click(q(w.kind.zero));
    for (std::size_t row = 0; row < table(w.kind).size(); ++row)
        EXPECT_EQ(w.box(row), q("0"));
    EXPECT_EQ(w.disk(), before); // zero alone touches no file
    w.ui.click(q(w.kind.save));

    // Starting from the old bytes and clearing only the fields' own widths makes the comparison
    // cover the gaps between fields and all other records as well.
    Bytes expected = before;
    for (std::size_t row = 0; row < table(w.kind).size(); ++row) {
        const std::size_t at = w.fieldAt(1, row);
        std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(at), kv::fieldWidth(table(w.kind)[row].type),
                    std::byte{0});
    }
    EXPECT_EQ(w.disk(), expected);
}

TEST_P(KolvexPane, RefusedTextWritesNothingAndPointsAtItsBox)
{
    PaneWindow w(GetParam());
    w.showItem(0);
    const Bytes before = w.disk();
    // The cylinder pane doesn't refuse a text such as "abc", so it needs a different bad value in
    // a different box.
    const bool lenient = w.kind.kind == PrimitiveKind::Cylinder;
    // Every other box holds a valid new value; the refused one is the property in the cylinder
    // pane (its one refusal) and the last box elsewhere.
    const std::size_t refused = lenient ? 0 : table(w.kind).size() - 1;
    // 256 is one more than the U8 property can hold.
    const QString bad = lenient ? q("256") : q("abc");
    // Filling the other boxes with acceptable values means that a save which wrote fields before
    // reaching the bad one would show up as a changed file.
    for (std::size_t row = 0; row < table(w.kind).size(); ++row)
        w.ui.type(boxName(w.kind, row), row == refused ? bad : q("1"));
    w.ui.click(q(w.kind.save));

    EXPECT_EQ(w.disk(), before);
    ASSERT_EQ(w.ui.dialogs.messages.size(), 1u);
    const RecordedMessage& message = w.ui.dialogs.messages[0];
    const QString label = kvapp::toQString(table(w.kind)[refused].label).trimmed();
    EXPECT_TRUE(message.text.contains(q("«") + label + q("»"))) << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(bad)) << message.text.toStdString();
    const QString range = kvapp::toQString(kv::fieldRangeText(table(w.kind)[refused].type, u'.'));
    EXPECT_TRUE(message.text.contains(range)) << message.text.toStdString();
    EXPECT_EQ(message.icon, kvapp::MessageIcon::Exclamation);
    EXPECT_FALSE(message.title.isEmpty());
    QLineEdit* box = w.ui.box(boxName(w.kind, refused));
    // The window's own focusWidget is asked, which names the box that has focus inside the window
    // even when the window isn't the active one.
    EXPECT_EQ(w.ui.window().focusWidget(), box);
    EXPECT_EQ(box->selectedText(), bad);
    EXPECT_EQ(box->text(), bad);
}

TEST_P(KolvexPane, SaveWithoutSelectedItemDoesNothingAndZeroWorksWithoutOne)
{
    PaneWindow w(GetParam());
    w.showItem(0);
    w.ui.clickItem(q("List1"), 0); // refills the lists with nothing selected
    w.ui.click(q(w.kind.button));
    const Bytes before = w.disk();
    w.ui.click(q(w.kind.zero));
    EXPECT_EQ(w.box(0), q("0"));
    w.ui.click(q(w.kind.save));
    EXPECT_EQ(w.disk(), before);
    // Saving with nothing selected is silent: it counts as neither an error nor a refusal.
    EXPECT_TRUE(w.ui.dialogs.messages.empty());
}

TEST_P(KolvexPane, RecordCutShortOrFileGoneIsReportedAndChangesNothing)
{
    PaneWindow w(GetParam());
    w.showItem(0);
    const QString offset = w.ui.text(q("Text8"));
    // An unsaved text in the pane shows whether the failed show below overwrites any box.
    w.ui.type(boxName(w.kind, 1), q("5"));

    Bytes cut = w.disk();
    cut.resize(w.record(1) + 4); // item 1's fields lie beyond the new end
    writeFile(w.path, cut);
    w.ui.clickItem(q(w.kind.list), 1);
    // Messages pile up through this test: entry 0 comes from the failed show, 1 from the save into
    // the cut file and 2 from the save after removal. The fatal assert protects the indexing that
    // follows.
    ASSERT_EQ(w.ui.dialogs.messages.size(), 1u);
    EXPECT_TRUE(w.ui.dialogs.messages[0].text.contains(qpath(w.path)));
    EXPECT_EQ(w.ui.dialogs.messages[0].icon, kvapp::MessageIcon::Critical);
    EXPECT_EQ(w.ui.text(q("Text8")), offset);
    EXPECT_EQ(w.box(1), q("5"));
    w.ui.click(q(w.kind.save)); // item 1 is selected and lies beyond the end: nothing is written
    EXPECT_EQ(w.ui.dialogs.messages.size(), 2u);
    EXPECT_EQ(w.disk(), cut);

    std::filesystem::remove(w.path);
    w.ui.click(q(w.kind.save));
    ASSERT_EQ(w.ui.dialogs.messages.size(), 3u);
    EXPECT_TRUE(w.ui.dialogs.messages[2].text.contains(qpath(w.path)));
    EXPECT_TRUE(w.ui.dialogs.messages[2].text.contains(q("не найден")));
    EXPECT_FALSE(std::filesystem::exists(w.path)); // a save never creates the file
}

// The file is taken away from under the window, in ways that also hold when the tests run as root.
enum class Damage { Removed, ReplacedByDirectory };

TEST(KolvexPanes, FileRemovedOrReplacedIsReportedAndNothingChanges)
{
    for (Damage damage : {Damage::Removed, Damage::ReplacedByDirectory}) {
        SCOPED_TRACE(static_cast<int>(damage));
        // A new window per round brings its own directory and file, so damage from one round can't
        // reach the next.
        PaneWindow w(Kinds[3]); // spheres
        w.showItem(0);
        const QString offset = w.ui.text(q("Text8"));
        w.ui.type(q("Text5(1)"), q("5"));
        const Bytes before = w.disk();
        QString reason;
        switch (damage) {
        case Damage::Removed:
            std::filesystem::remove(w.path);
            reason = q("не найден");
            break;
        case Damage::ReplacedByDirectory:
            std::filesystem::remove(w.path);
            std::filesystem::create_directory(w.path);
            reason = q("на этом месте папка");
            break;
        }

        w.ui.clickItem(q("List7"), 1); // show
        ASSERT_EQ(w.ui.dialogs.messages.size(), 1u);
        EXPECT_EQ(w.ui.text(q("Text8")), offset);
        EXPECT_EQ(w.box(1), q("5"));
        w.ui.click(q("Command17")); // save
        ASSERT_EQ(w.ui.dialogs.messages.size(), 2u);
        for (const RecordedMessage& message : w.ui.dialogs.messages) {
            EXPECT_TRUE(message.text.contains(qpath(w.path))) << message.text.toStdString();
            EXPECT_TRUE(message.text.contains(reason)) << message.text.toStdString();
            EXPECT_EQ(message.icon, kvapp::MessageIcon::Critical);
        }
        switch (damage) {
        case Damage::Removed: EXPECT_FALSE(std::filesystem::exists(w.path)); break;
        // An empty directory shows that the save neither replaced it nor left anything inside.
        case Damage::ReplacedByDirectory: EXPECT_TRUE(std::filesystem::is_empty(w.path)); break;
        }

        // Selecting the object again reports the file and lists nothing.
        w.ui.clickItem(q("List1"), 0);
        // The third message, after those of the show and the save.
        EXPECT_EQ(w.ui.dialogs.messages.size(), 3u);
        EXPECT_EQ(w.ui.list(q("List7"))->count(), 0);
    }
}

// A read-only file is shown like any other; only a save needs writing, and it says why it fails.
TEST(KolvexPanes, ReadOnlyFileIsShownAndItsSaveIsRefusedWithTheReason)
{
    PaneWindow w(Kinds[3]); // spheres
    // The steps of showItem are spelled out here because the permissions must change between
    // writing the file and opening it.
    writeFile(w.path, w.file.bytes());
    // Takes the write bit from owner, group and others and leaves the read bits as they were.
    std::filesystem::permissions(w.path, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                             std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    const Bytes before = w.disk();
    w.ui.open(w.path);
    w.ui.clickItem(q("List1"), 0);
    w.ui.click(q(w.kind.button));
    w.ui.clickItem(q("List7"), 1);
    // Opening and showing must not ask for write access, or a message would already be recorded
    // here.
    EXPECT_TRUE(w.ui.dialogs.messages.empty());
    EXPECT_EQ(w.ui.text(q("Text8")), QString::number(w.record(1)));
    EXPECT_FALSE(w.box(0).isEmpty());

    w.ui.type(q("Text5(1)"), q("5"));
    w.ui.click(q("Command17"));
    ASSERT_EQ(w.ui.dialogs.messages.size(), 1u);
    const RecordedMessage& message = w.ui.dialogs.messages[0];
    EXPECT_TRUE(message.text.contains(qpath(w.path))) << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(q("только для чтения"))) << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(q("Ничего не записано"))) << message.text.toStdString();
    EXPECT_EQ(message.icon, kvapp::MessageIcon::Critical);
    EXPECT_EQ(w.disk(), before);
}

// The frame names serve as test name suffixes, so they must stay unique and contain only
// characters that are valid in a test name.
INSTANTIATE_TEST_SUITE_P(AllKinds, KolvexPane, ::testing::ValuesIn(Kinds),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.frame); });

// Which record offset a box writes, for the rows whose order differs from their offsets.
struct BoxLanding {
    // An index into Kinds.
    std::size_t kindCase;
    std::size_t row;
    // Counted from the start of the record, not of the file.
    std::size_t offset;
};

TEST(KolvexPanes, TypedValuesLandAtTheirFieldsOffsets)
{
    // Literal offsets, independent of the field table. In the rotated box, row 2 lands at 16 and
    // row 3 at 12, so boxes and fields run in opposite order there, and code that assumed rising
    // offsets would swap them.
    const BoxLanding landings[] = {
        {1, 2, 16}, {1, 3, 12}, {1, 16, 116}, {1, 17, 168}, {2, 3, 16}, {2, 1, 8}, {4, 2, 12}, {4, 3, 16},
        {4, 11, 144}, {0, 7, 28}, {3, 4, 20}, {5, 3, 16}, {5, 1, 8},
    };
    for (const BoxLanding& landing : landings) {
        const KindCase& c = Kinds[landing.kindCase];
        SCOPED_TRACE(std::string(c.frame) + " row " + std::to_string(landing.row));
        PaneWindow w(c);
        w.showItem(1);
        const Bytes before = w.disk();
        w.ui.type(boxName(c, landing.row), q("3.5"));
        w.ui.click(q(c.save));
        const std::size_t at = w.record(1) + landing.offset;
        const auto changed = differingOffsets(before, w.disk());
        EXPECT_FALSE(changed.empty());
        EXPECT_TRUE(std::all_of(changed.begin(), changed.end(), [&](std::size_t o) { return o >= at && o < at + 4; }));
        EXPECT_EQ(kv::loadLE<std::uint32_t>(w.disk().data() + at), std::bit_cast<std::uint32_t>(3.5f));
    }
}

// The stored value is the field's raw bits, zero-extended to 32: -1 in an I16 is expected as
// 0xFFFF, not 0xFFFFFFFF.
struct TypedCase {
    std::size_t kindCase;
    std::size_t row;
    const char* text;
    std::optional<std::uint32_t> stored; // nullopt: refused
};

TEST(KolvexPanes, StrictIntegerTexts)
{
    // Halves round to the even neighbour: 12.5 becomes 12 and 13.5 becomes 14. 40000 is above the
    // I16 maximum of 32767, 256 and -1 fall outside a U8, and 1e39 exceeds the largest single,
    // about 3.4e38. Spaces around a number are accepted, an empty text isn't.
    const TypedCase cases[] = {
        {0, 1, "-1", 0xFFFFu},   {0, 1, "40000", std::nullopt}, {0, 2, "12.5", 12},    {0, 2, "13.5", 14},
        {0, 3, "-32768", 0x8000u}, {2, 0, "255", 0xFFu},        {2, 0, "256", std::nullopt}, {2, 0, "-1", std::nullopt},
        {3, 0, " 7 ", 7},        {3, 0, "", std::nullopt},        {3, 2, "1e39", std::nullopt},
    };
    for (const TypedCase& c : cases) {
        const KindCase& kind = Kinds[c.kindCase];
        SCOPED_TRACE(std::string(kind.frame) + " row " + std::to_string(c.row) + " '" + c.text + "'");
        PaneWindow w(kind);
        w.showItem(0);
        const Bytes before = w.disk();
        w.ui.type(boxName(kind, c.row), q(c.text));
        w.ui.click(q(kind.save));
        const Bytes after = w.disk();
        // A refusal leaves no stored value to compare, so the case ends after checking the file
        // and the single message.
        if (!c.stored) {
            EXPECT_EQ(after, before);
            EXPECT_EQ(w.ui.dialogs.messages.size(), 1u);
            continue;
        }
        const std::size_t at = w.fieldAt(0, c.row);
        const int width = kv::fieldWidth(table(kind)[c.row].type);
        // Assembles the field from its low byte up, for its own width only: bytes 00 80 of an I16
        // give 0x8000.
        std::uint32_t bits = 0;
        for (int i = 0; i < width; ++i)
            bits |= std::to_integer<std::uint32_t>(after[at + static_cast<std::size_t>(i)]) << (8 * i);
        EXPECT_EQ(bits, *c.stored);
        EXPECT_TRUE(w.ui.dialogs.messages.empty());
    }
}

TEST(KolvexPanes, LeavingAPaneAndComingBackKeepsTextsAndSelection)
{
    PaneWindow w(Kinds[3]); // spheres
    w.showItem(1);
    w.ui.type(q("Text5(2)"), q("99"));
    // Opens the face pane, which hides the sphere pane. Coming back must not reload the record, or
    // the unsaved 99 would be lost.
    w.ui.click(q("Command4"));
    EXPECT_FALSE(w.ui.get(q("FrameSF"))->isVisible());
    w.ui.click(q("Command7"));
    EXPECT_EQ(w.ui.text(q("Text5(2)")), q("99"));
    EXPECT_EQ(w.ui.list(q("List7"))->currentRow(), 1);
}

// A refused text that is a number with the other decimal separator says which one to type; the
// words that non-finite singles show as are refused when typed.
TEST(KolvexPanes, RefusalsOfNumbersWithTheOtherSeparatorAndOfTypedNonFiniteWords)
{
    struct Case {
        const char* typed;
        const char* hint; // nullptr: no separator hint
    };
    // A hint is due only if swapping the separator yields a number. "1,5,5" would become "1.5.5",
    // which is still none, so it gets the plain refusal.
    const Case cases[] = {
        {"5,5", "Десятичный разделитель здесь — «.» (точка): введите «5.5»."},
        {"-1,25E+3", "введите «-1.25E+3»"},
        {"1,5,5", nullptr},
        {"abc", nullptr},
        {"NaN", nullptr},
        {"Inf", nullptr},
        {"-Inf", nullptr},
    };
    PaneWindow w(Kinds[3]); // spheres: Text5(1) is an F32
    w.showItem(0);
    const Bytes before = w.disk();
    // All cases share one window, which works because each text is refused and leaves the file as
    // it was. Clearing the messages makes entry 0 belong to the current case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        w.ui.dialogs.messages.clear();
        w.ui.type(q("Text5(1)"), q(c.typed));
        w.ui.click(q("Command17"));
        EXPECT_EQ(w.disk(), before);
        ASSERT_EQ(w.ui.dialogs.messages.size(), 1u);
        const QString text = w.ui.dialogs.messages[0].text;
        EXPECT_TRUE(text.contains(q("это не число"))) << text.toStdString();
        if (c.hint)
            EXPECT_TRUE(text.contains(q(c.hint))) << text.toStdString();
        else
            EXPECT_FALSE(text.contains(q("разделитель"))) << text.toStdString();
    }
    // The property is an integer: "7,0" is 7 written with a comma.
    w.ui.dialogs.messages.clear();
    // The loop leaves "-Inf" in this box. A valid number replaces it, so the property's text is
    // the only one left to refuse.
    w.ui.type(q("Text5(1)"), q("1"));
    w.ui.type(q("Text5(0)"), q("7,0"));
    w.ui.click(q("Command17"));
    ASSERT_EQ(w.ui.dialogs.messages.size(), 1u);
    EXPECT_TRUE(w.ui.dialogs.messages[0].text.contains(q("введите «7.0»"))) << w.ui.dialogs.messages[0].text.toStdString();
}

// The user's locale writes decimals with a comma.
class CommaLocale : public ::testing::Test {
protected:
    // The default locale is process-wide and has to be set before the test body builds its window.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    // Goes back to the C locale, because the other tests expect a decimal point.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(CommaLocale, StrictPaneShowsAndReadsTheLocalesSeparator)
{
    PaneWindow w(Kinds[3]); // spheres
    w.setBits(0, 1, std::bit_cast<std::uint32_t>(1.5f));
    w.showItem(0);
    EXPECT_EQ(w.box(1), q("1,5"));
    const Bytes before = w.disk();
    // The box now holds "1,5" as the program wrote it, and saving it unedited must keep the stored
    // bits.
    w.ui.click(q("Command17"));
    EXPECT_EQ(w.disk(), before);

    w.ui.type(q("Text5(2)"), q("0,25"));
    w.ui.click(q("Command17"));
    EXPECT_EQ(kv::loadLE<std::uint32_t>(w.disk().data() + w.fieldAt(0, 2)), std::bit_cast<std::uint32_t>(0.25f));
    // A new reference is needed, since the accepted "0,25" has changed the file. The refused
    // "0.25" must leave this state untouched.
    const Bytes saved = w.disk();
    w.ui.type(q("Text5(3)"), q("0.25"));
    w.ui.click(q("Command17"));
    EXPECT_EQ(w.disk(), saved);
    ASSERT_EQ(w.ui.dialogs.messages.size(), 1u);
    EXPECT_TRUE(w.ui.dialogs.messages[0].text.contains(q("Десятичный разделитель здесь — «,» (запятая): введите «0,25»")))
        << w.ui.dialogs.messages[0].text.toStdString();
}

} // namespace
} // namespace kvtest
