// SPDX-License-Identifier: MIT
// The object search and the toolbar's overlay panes.
#include "support/tree_fixture.h"
#include "window_driver.h"

#include <QTest>

namespace kvtest {
namespace {

using kv::klz::PrimitiveKind;

// The literals hold Cyrillic text, so they are decoded as UTF-8 before being compared with what
// the controls show.
QString q(const char* s) { return QString::fromUtf8(s); }

// Members initialize in declaration order: path needs dir, and ui comes last so the window is
// destroyed before the folder its file lies in.
struct SearchWindow {
    TempDir dir;
    std::filesystem::path path = dir.file("tree.klz");
    WindowDriver ui;

    explicit SearchWindow(std::vector<std::string> names)
    {
        TreeFixture tree;
        tree.names = std::move(names);
        // Rows are 0-based, so rows 1 and 3 own one sphere each. Selecting either one puts a
        // single entry in List7.
        tree.of(PrimitiveKind::Sphere) = {1, 3};
        writeFile(path, tree.build().bytes());
        ui.open(path);
    }
    // Replaces the text and presses the button, whereas again() presses it with the text left
    // alone. The difference matters because changed text restarts the search at the top, while
    // unchanged text continues after the last match.
    void search(const char* text)
    {
        ui.type(q("Text1"), q(text));
        ui.click(q("Command3"));
    }
    void again() { ui.click(q("Command3")); }
    // currentRow() is -1 while nothing is selected, which is how a search without a match shows up
    // here.
    int selected() { return ui.list(q("List1"))->currentRow(); }
    std::size_t boxes() const { return ui.dialogs.messages.size(); }
};

TEST(KolvexSearch, TwoMatchesThenFinishBoxThenStartOver)
{
    SearchWindow w({"tower", "house one", "barn", "house two", "field"});
    w.search("house");
    EXPECT_EQ(w.selected(), 1);
    EXPECT_EQ(w.ui.text(q("Label1")), q("Объект № 1")); // the selection ran
    EXPECT_EQ(w.ui.list(q("List7"))->count(), 1);
    w.again();
    EXPECT_EQ(w.selected(), 3);
    EXPECT_EQ(w.ui.list(q("List7"))->count(), 1);
    EXPECT_EQ(w.boxes(), 0u);
    // The third press looks from row 4 on, finds only "field" and reports the end. That also
    // rewinds the search, so the fourth press selects row 1 again without a new box.
    w.again();
    ASSERT_EQ(w.boxes(), 1u);
    EXPECT_EQ(w.ui.dialogs.messages[0].title, q("Поиск закончен."));
    EXPECT_EQ(w.ui.dialogs.messages[0].text, QString());
    EXPECT_EQ(w.ui.dialogs.messages[0].icon, kvapp::MessageIcon::None);
    EXPECT_EQ(w.selected(), 3);
    w.again();
    EXPECT_EQ(w.selected(), 1);
    EXPECT_EQ(w.boxes(), 1u);
}

TEST(KolvexSearch, AfterMatchOnLastItemNothingHappensUntilTextChanges)
{
    SearchWindow w({"a", "b", "house"});
    w.search("house");
    EXPECT_EQ(w.selected(), 2);
    // Moving the selection by hand does not move the search position, which already lies past row
    // 2. Both presses therefore leave row 0 selected and show no box.
    w.ui.clickItem(q("List1"), 0);
    w.again();
    w.again();
    EXPECT_EQ(w.selected(), 0);
    EXPECT_EQ(w.boxes(), 0u);
    // "hous" is different text, so the search starts at the top and reaches row 2 again.
    w.search("hous");
    EXPECT_EQ(w.selected(), 2);
}

TEST(KolvexSearch, CaseSensitiveAndOnlySpacesAtTheEndsTrimmed)
{
    SearchWindow w({"HOUSE", "Tower   ", "  Mill", "Towers"});
    w.search("house");
    EXPECT_EQ(w.selected(), -1);
    EXPECT_EQ(w.boxes(), 1u);
    // "Tower   " is compared as "Tower", which has no "r " in it. The typed text keeps its space,
    // since a bare "r" would have matched.
    w.search("r ");
    EXPECT_EQ(w.selected(), -1);
    EXPECT_EQ(w.boxes(), 2u);
    w.search(" M");
    EXPECT_EQ(w.selected(), -1);
    EXPECT_EQ(w.boxes(), 3u);
    w.search("Mill");
    EXPECT_EQ(w.selected(), 2);
    // The previous match was row 2, yet row 1 is found, because new text starts from the top. Row
    // 3 follows since a match may be any part of the name, as in "Towers".
    w.search("Tower");
    EXPECT_EQ(w.selected(), 1);
    w.again();
    EXPECT_EQ(w.selected(), 3);
}

TEST(KolvexSearch, TabsAtTheEndsOfANameTakePart)
{
    SearchWindow w({"Barn", "\tBarn"});
    // The text is set directly because a typed tab would arrive as a Tab key press. Row 0 is
    // passed over: "Barn" contains "B" but not a tab before it.
    w.ui.box(q("Text1"))->setText(q("\tB"));
    w.again();
    EXPECT_EQ(w.selected(), 1);
}

TEST(KolvexSearch, LoadingAgainKeepsTheSearchPosition)
{
    SearchWindow w({"house a", "house b", "barn"});
    w.search("house");
    EXPECT_EQ(w.selected(), 0);
    w.ui.open(w.path);
    EXPECT_EQ(w.selected(), -1);
    // The reload cleared the selection but not the position after row 0, so the same text goes on
    // to row 1. A reset would have selected row 0 again.
    w.again();
    EXPECT_EQ(w.selected(), 1);
}

TEST(KolvexSearch, EmptyTextSelectsNextNonEmptyName)
{
    // Names that are empty after trimming never match, even for empty text. Rows 0 and 1 are
    // skipped, and the last row ends the search with the box.
    SearchWindow w({"", "   ", "b", "c", ""});
    w.ui.click(q("Command3"));
    EXPECT_EQ(w.selected(), 2);
    w.again();
    EXPECT_EQ(w.selected(), 3);
    w.again();
    EXPECT_EQ(w.boxes(), 1u);
}

TEST(KolvexSearch, ReturnInTheSearchBoxSearches)
{
    SearchWindow w({"a", "bb"});
    w.ui.type(q("Text1"), q("b"));
    QTest::keyClick(w.ui.box(q("Text1")), Qt::Key_Return);
    EXPECT_EQ(w.selected(), 1);
}

TEST(KolvexSearch, NothingBeforeAnyLoad)
{
    WindowDriver ui;
    // Pressed with the box empty and then with text, since neither may report an end when there is
    // no list to search.
    ui.click(q("Command3"));
    ui.type(q("Text1"), q("x"));
    ui.click(q("Command3"));
    EXPECT_TRUE(ui.dialogs.messages.empty());
}

TEST(KolvexSearch, AfterAFailedLoadStopsAtTheLastListedName)
{
    TempDir dir;
    TreeFixture tree;
    tree.names = {"one", "two", "three", "four"};
    ByteBuilder broken = tree.build();
    // Overwrites entry 2 of the object table, which starts at byte 24 with 4 bytes per object,
    // with a negative record offset. Loading stops there with "one" and "two" listed, although the
    // header still counts four names.
    broken.i32(24 + 4 * 2, -50);
    writeFile(dir.file("t.klz"), broken.bytes());
    WindowDriver ui;
    ui.open(dir.file("t.klz"));
    ASSERT_EQ(ui.list(q("List1"))->count(), 2);
    ASSERT_EQ(ui.dialogs.messages.size(), 1u); // the failed load's
    // Drops the load's message so that the counts and index 0 below refer to the search alone.
    ui.dialogs.messages.clear();

    ui.type(q("Text1"), q("zzz"));
    ui.click(q("Command3"));
    ASSERT_EQ(ui.dialogs.messages.size(), 1u);
    EXPECT_EQ(ui.dialogs.messages[0].title, q("Поиск закончен."));
    ui.type(q("Text1"), q("two"));
    ui.click(q("Command3"));
    EXPECT_EQ(ui.list(q("List1"))->currentRow(), 1);
    ui.click(q("Command3")); // past the last listed name: nothing
    EXPECT_EQ(ui.dialogs.messages.size(), 1u);
}

TEST(KolvexOverlays, ToolbarButtonsOpenOnePaneEachAndBeep)
{
    WindowDriver ui;
    QWidget* info = ui.get(q("Frame01"));
    QWidget* authors = ui.get(q("pro"));
    QWidget* more = ui.get(q("Frame2"));

    ui.click(q("Command2"));
    EXPECT_TRUE(info->isVisible());
    EXPECT_FALSE(authors->isVisible());
    EXPECT_EQ(ui.dialogs.beeps, 1);
    ui.click(q("Command11"));
    EXPECT_TRUE(authors->isVisible());
    EXPECT_FALSE(info->isVisible());
    EXPECT_EQ(ui.dialogs.beeps, 2);
    ui.click(q("Image3"));
    EXPECT_FALSE(authors->isVisible());
    ui.click(q("Command11"));
    ui.click(q("Image1"));
    EXPECT_FALSE(authors->isVisible());

    ui.click(q("Command2"));
    ui.click(q("Image2"));
    EXPECT_FALSE(info->isVisible());
    // Four openings gave four beeps, so closing a pane through its image is silent.
    EXPECT_EQ(ui.dialogs.beeps, 4);

    // The hidden "Дополн." button still works when pressed from code.
    ui.get<QPushButton>(q("Command10"))->click();
    EXPECT_TRUE(more->isVisible());
    EXPECT_FALSE(info->isVisible());
    EXPECT_FALSE(authors->isVisible());
    EXPECT_EQ(ui.dialogs.beeps, 5);
    ui.click(q("Image5"));
    EXPECT_FALSE(more->isVisible());
    EXPECT_FALSE(ui.get(q("Command10"))->isVisible());
}

TEST(KolvexOverlays, LoadingAndSelectingLeaveThemAsTheyAre)
{
    // Sphere link 3 points past the two objects here, yet the total still reads 2 because it
    // counts records, not owners.
    SearchWindow w({"a", "b"});
    w.ui.click(q("Command2"));
    w.ui.open(w.path);
    w.ui.clickItem(q("List1"), 1);
    EXPECT_TRUE(w.ui.get(q("Frame01"))->isVisible());
    EXPECT_EQ(w.ui.text(q("Label3")), q("Всего объектов: 2"));
    EXPECT_EQ(w.ui.text(q("Label04")), q("Кол-во объектов - Сфера: 2"));
}

} // namespace
} // namespace kvtest
