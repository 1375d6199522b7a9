// SPDX-License-Identifier: MIT
// Start-up: the window exists only when carindex.def opens (or can be created).
#include "common/file_errors.h"
#include "car_file_fixture.h"

#include "rovint/startup.h"
#include "support/unprivileged.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

using namespace kvtest;

namespace {

// Runs the program's start-up on prepared folders and checks its exit status, its messages and
// whether the editor window appears. The caller passes a function in place of the event loop: it
// must not run when start-up is refused, and otherwise it is the moment at which the window has to
// be visible. expectRefused holds the checks shared by the failing folders. For the starts that
// succeed with a notice, WatchedDialogs notes at each message whether the window was already on
// screen, which proves the order of the two.
struct Failure {
    const char* name;
    std::filesystem::path directory;
    std::errc reason;
};

// Starts on directory, expecting the refusal: no window, a non-zero status, one message.
void expectRefused(const Failure& f)
{
    kvtest::ScriptedDialogs dialogs;
    bool ran = false;
    // The loop function returns 0, so a non-zero status can only come from the refusal itself.
    const int status = rovint::runRovint(qtPath(f.directory), dialogs, [&] {
        ran = true;
        return 0;
    });
    EXPECT_NE(status, 0) << f.name;
    EXPECT_FALSE(ran) << f.name;
    // The list of top-level widgets includes hidden ones, so a window that was built but not shown
    // would be caught too.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), "Form1") << f.name;
    // A failed ASSERT leaves this function only. The calling test goes on with its next folder.
    ASSERT_EQ(dialogs.messages.size(), 1u) << f.name;
    const auto& m = dialogs.messages.front();
    EXPECT_EQ(m.title, QStringLiteral("Редактор файла carindex.def")) << f.name;
    EXPECT_EQ(m.icon, kvapp::MessageIcon::Critical) << f.name;
    const std::string text = m.text.toStdString();
    EXPECT_TRUE(m.text.contains(QStringLiteral("Не удалось открыть файл для чтения и записи"))) << text;
    // The message must give the full path of the file, not just the folder it was started on.
    EXPECT_TRUE(m.text.contains(qtPath(f.directory / "carindex.def"))) << text;
    EXPECT_TRUE(m.text.contains(kvapp::failureCause(std::make_error_code(f.reason), kvapp::Language::Russian))) << text;
}

// A path below a regular file: POSIX calls it no directory, Windows a path not found.
#ifdef _WIN32
constexpr std::errc pathUnderAFile = std::errc::no_such_file_or_directory;
#else
constexpr std::errc pathUnderAFile = std::errc::not_a_directory;
#endif

} // namespace

TEST(RovintStartup, FileThatCannotBeOpenedEndsTheProgramWithAMessage)
{
    kvtest::TempDir dir;
    // A folder that takes the file's name: the path exists, so nothing can be created there, and
    // it cannot be opened as a file.
    std::filesystem::create_directory(dir.file("carindex.def"));
    const auto plain = dir.file("plain");
    kvtest::writeFile(plain, kvtest::bytesOf("x"));
    expectRefused({"a directory named carindex.def", dir.path(), std::errc::is_a_directory});
    expectRefused({"a directory that is a regular file", plain, pathUnderAFile});
    // The failed start must leave the file that stood in the folder's place as it was.
    EXPECT_EQ(kvtest::readFile(plain), kvtest::bytesOf("x"));
}

TEST(RovintStartup, FolderWhereTheFileCannotBeCreatedEndsTheProgramWithAMessage)
{
#ifdef _WIN32
    GTEST_SKIP() << "a read-only directory still takes new files on Windows";
#endif
    using std::filesystem::perms;
    kvtest::TempDir dir;
    const auto locked = dir.file("locked");
    std::filesystem::create_directory(locked);
    // Read and execute without write: the folder can be listed and entered, but takes no new file.
    std::filesystem::permissions(locked, perms::owner_read | perms::owner_exec);
    // The superuser is not bound by permission bits and could still create the file, so the check
    // runs as an ordinary user.
    kvtest::asUnprivilegedUser({locked}, [&] {
        expectRefused({"a directory where it cannot be created", locked, std::errc::permission_denied});
    });
}

// Looks through the application's top-level widgets, since runRovint does not hand its window to
// the caller. The window has to be visible, not merely exist.
bool editorShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "Form1" && w->isVisible())
            return true;
    return false;
}

// Notes, with each message, whether the editor window was on screen when it came.
class WatchedDialogs final : public kvapp::Dialogs {
public:
    std::optional<QString> openFile(QWidget*, const kvapp::OpenFileRequest&) override { return std::nullopt; }
    std::optional<QString> saveFile(QWidget*, const kvapp::SaveFileRequest&) override { return std::nullopt; }
    void message(QWidget* parent, const QString& title, const QString& text, kvapp::MessageIcon icon) override
    {
        // Noted before the message is passed on, so entry i here belongs to message i in recorded.
        windowShownAtMessage.push_back(editorShown());
        recorded.message(parent, title, text, icon);
    }
    bool confirm(QWidget*, const QString&, const QString&, kvapp::MessageIcon) override { return false; }
    void beep() override {}

    kvtest::ScriptedDialogs recorded;
    std::vector<bool> windowShownAtMessage;
};

TEST(RovintStartup, OpenFileShowsTheWindowAndRunsTheLoop)
{
    kvtest::TempDir dir;
    kvtest::writeFile(dir.file("carindex.def"), carFile(82));
    kvtest::ScriptedDialogs dialogs;
    bool shown = false;
    const int status = rovint::runRovint(qtPath(dir.path()), dialogs, [&] {
        shown = editorShown();
        // An unusual value, so that a status of 7 can only be the loop's own result passed
        // through.
        return 7;
    });
    EXPECT_EQ(status, 7);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST(RovintStartup, MissingFileIsCreatedEmptyAndSaidOnceBeforeTheWindowShows)
{
    kvtest::TempDir dir;
    const auto path = dir.file("carindex.def");
    WatchedDialogs dialogs;
    bool shown = false;
    EXPECT_EQ(rovint::runRovint(qtPath(dir.path()), dialogs, [&] {
        shown = editorShown();
        return 0;
    }), 0);
    EXPECT_TRUE(shown);
    ASSERT_EQ(dialogs.recorded.messages.size(), 1u);
    // A single false says two things: there was one message, and the window was not yet visible
    // when it came.
    EXPECT_EQ(dialogs.windowShownAtMessage, std::vector<bool>{false});
    const auto& m = dialogs.recorded.messages.front();
    EXPECT_EQ(m.title, QStringLiteral("Редактор файла carindex.def"));
    EXPECT_EQ(m.icon, kvapp::MessageIcon::Information);
    EXPECT_TRUE(m.text.contains(qtPath(path))) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(QStringLiteral("создан новый пустой файл"))) << m.text.toStdString();
    // The file is created empty and stays empty until a save.
    EXPECT_EQ(std::filesystem::file_size(path), 0u);

    // The next start finds the (still empty) file and says only that it is empty.
    WatchedDialogs again;
    // The first start left a file of 0 bytes, so this one opens it instead of creating it and must
    // not claim to have made a new file.
    EXPECT_EQ(rovint::runRovint(qtPath(dir.path()), again, [] { return 0; }), 0);
    ASSERT_EQ(again.recorded.messages.size(), 1u);
    EXPECT_TRUE(again.recorded.messages[0].text.startsWith(QStringLiteral("Файл carindex.def пуст:")))
        << again.recorded.messages[0].text.toStdString();
}

TEST(RovintStartup, AFileShorterThan82RecordsIsSaidOnceBeforeTheWindowShows)
{
    struct Case {
        const char* name;
        std::size_t length;
        std::vector<QString> says;  // none: no message
        std::vector<QString> saysNot;
    };
    const QString lengthens = QStringLiteral("Сохранение любой из них удлинит файл");
    // Record 1 does not count as a car. At 3 * 168 = 504 bytes, records 2 and 3 are whole: 2 of
    // 81. At 81 * 168 + 100 bytes, records 2 to 81 give 80 cars, and record 82 has 100 of its 168
    // bytes, so it is reported as cut off. With record 1 alone there is no car at all.
    const std::vector<Case> cases = {
        {"82 records", 82 * RecordSize, {}, {}},
        {"longer than 82 records", 90 * RecordSize + 7, {}, {}},
        {"3 records", 3 * RecordSize,
         {QStringLiteral("короче 82 записей по 168 байт (его длина 504 байт)"),
          QStringLiteral("записаны 2 из 81 машин списка: первые 2 (записи со 2-й по 3-ю)."), lengthens},
         {QStringLiteral("обрывается")}},
        {"81 records and a cut one", 81 * RecordSize + 100,
         {QStringLiteral("записаны 80 из 81"), QStringLiteral("Запись 82 обрывается концом файла"), lengthens}, {}},
        {"record 1 only", RecordSize,
         {QStringLiteral("нет ни одной целой записи машины"), lengthens}, {QStringLiteral("обрывается")}},
        {"empty", 0, {QStringLiteral("Файл carindex.def пуст"), QStringLiteral("Все 81 машина"), lengthens}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::TempDir dir;
        Bytes file = carFile(90);
        // Cuts the 90 records to the wanted length. The one longer case, 90 * 168 + 7 bytes, gains
        // seven zero bytes instead.
        file.resize(c.length);
        kvtest::writeFile(dir.file("carindex.def"), file);
        WatchedDialogs dialogs;
        bool shown = false;
        EXPECT_EQ(rovint::runRovint(qtPath(dir.path()), dialogs, [&] {
            shown = editorShown();
            return 0;
        }), 0);
        EXPECT_TRUE(shown);
        // Telling the user about a short file must not lengthen it; that is left to a save.
        EXPECT_EQ(kvtest::readFile(dir.file("carindex.def")), file);
        // The long enough files end here, since the checks below need a message to look at.
        if (c.says.empty()) {
            EXPECT_TRUE(dialogs.recorded.messages.empty());
            continue;
        }
        ASSERT_EQ(dialogs.recorded.messages.size(), 1u);
        EXPECT_EQ(dialogs.windowShownAtMessage, std::vector<bool>{false});
        const auto& m = dialogs.recorded.messages.front();
        EXPECT_EQ(m.title, QStringLiteral("Редактор файла carindex.def"));
        EXPECT_EQ(m.icon, kvapp::MessageIcon::Information);
        EXPECT_TRUE(m.text.contains(qtPath(dir.file("carindex.def")))) << m.text.toStdString();
        for (const auto& part : c.says)
            EXPECT_TRUE(m.text.contains(part)) << part.toStdString() << " in " << m.text.toStdString();
        for (const auto& part : c.saysNot)
            EXPECT_FALSE(m.text.contains(part)) << part.toStdString() << " in " << m.text.toStdString();
    }
}
