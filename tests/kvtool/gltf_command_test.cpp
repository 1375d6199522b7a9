// SPDX-License-Identifier: MIT
// "kvtool klz gltf": what it writes (embedded or beside), its summary line, and its exit status
// with a message naming the file for every usage error and unreadable tree, among them an
// object number out of range and a tree cut short at any offset.
#include "kvtool_harness.h"
#include "support/tree_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kvtest {
namespace {

using Json = nlohmann::json;

// Object 0 ("obj") with a box, a sphere and a face; object 1 ("empty") with nothing.
struct GltfTree {
    TempDir dir;
    TreeFixture tree;
    std::filesystem::path path = dir.file("tree.klz");

    GltfTree()
    {
        tree.names = {"obj", "empty"};
        tree.of(PrimitiveKind::Face) = {0};
        tree.of(PrimitiveKind::Box) = {0};
        tree.of(PrimitiveKind::Sphere) = {0};
        ByteBuilder file = tree.build();
        std::size_t at = tree.recordOffset(PrimitiveKind::Box, 0) + 8;
        for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 3.0f})
            file.f32(at, v), at += 4;
        at = tree.recordOffset(PrimitiveKind::Sphere, 0) + 8;
        for (float v : {5.0f, 5.0f, 5.0f, 1.0f})
            file.f32(at, v), at += 4;
        writeFile(path, file.bytes());
    }

    KvtoolRun gltf(const std::filesystem::path& tree, const std::filesystem::path& out, std::vector<std::string> more)
    {
        std::vector<std::string> arguments = {"klz", "gltf", utf8(tree), utf8(out)};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return runKvtool(arguments);
    }
    static std::string utf8(const std::filesystem::path& path)
    {
        const std::u8string text = path.u8string();
        return {text.begin(), text.end()};
    }
};

Json readJson(const std::filesystem::path& path)
{
    const Bytes bytes = readFile(path);
    return Json::parse(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TEST(KvtoolGltf, WritesTheObjectsShapesAndSaysWhatItWrote)
{
    GltfTree t;
    const auto out = t.dir.file("obj.gltf");
    const KvtoolRun run = t.gltf(t.path, out, {"--object", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    EXPECT_NE(run.out.find("2 shapes, 1 faces left out, 0 records not drawn"), std::string::npos) << run.out;
    const Json gltf = readJson(out);
    ASSERT_EQ(gltf["nodes"].size(), 2u);
    EXPECT_EQ(gltf["nodes"][0]["name"], "Куб 1");
    EXPECT_EQ(gltf["nodes"][1]["name"], "Сфера 1");
    EXPECT_TRUE(gltf["buffers"][0]["uri"].get<std::string>().starts_with("data:application/octet-stream;base64,"));
    EXPECT_EQ(gltf["asset"]["extras"]["facesLeftOut"], 1);
    EXPECT_FALSE(std::filesystem::exists(t.dir.file("obj.bin")));

    // Written again over the first, the same bytes.
    const Bytes first = readFile(out);
    ASSERT_EQ(t.gltf(t.path, out, {"--object", "0"}).status, 0);
    EXPECT_EQ(readFile(out), first);

#ifndef _WIN32
    // A new file gets the permissions any new file of the user gets.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(out.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);
#endif
}

TEST(KvtoolGltf, WithBinTheBufferLiesBesideUnderTheSameName)
{
    GltfTree t;
    const auto out = t.dir.path() / std::filesystem::path(u8"объект 0.gltf");
    const KvtoolRun run = t.gltf(t.path, out, {"--object", "0", "--bin"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto bin = t.dir.path() / std::filesystem::path(u8"объект 0.bin");
    ASSERT_TRUE(std::filesystem::exists(bin));
    const Json gltf = readJson(out);
    EXPECT_EQ(gltf["buffers"][0]["uri"], "%D0%BE%D0%B1%D1%8A%D0%B5%D0%BA%D1%82%200.bin");
    EXPECT_EQ(gltf["buffers"][0]["byteLength"], std::filesystem::file_size(bin));

    // An object with nothing to draw writes no buffer at all.
    const auto empty = t.dir.file("empty.gltf");
    ASSERT_EQ(t.gltf(t.path, empty, {"--object", "1", "--bin"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(t.dir.file("empty.bin")));
    EXPECT_FALSE(readJson(empty).contains("buffers"));
}

TEST(KvtoolGltf, UsageErrorsAndUnreadableTreesExitWithTwoAndNameTheFile)
{
    GltfTree t;
    const auto out = t.dir.file("out.gltf");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string message; // a part of the message on standard error
    };
    const std::string tree = GltfTree::utf8(t.path), missing = GltfTree::utf8(t.dir.file("missing.klz"));
    const std::string output = GltfTree::utf8(out);
    const std::vector<Case> cases = {
        {"object past the last", {"klz", "gltf", tree, output, "--object", "2"}, "there is no object 2: it has 2 objects, numbered 0 to 1"},
        {"negative object", {"klz", "gltf", tree, output, "--object", "-1"}, "there is no object -1"},
        {"no object given", {"klz", "gltf", tree, output}, "--object"},
        {"object not a number", {"klz", "gltf", tree, output, "--object", "one"}, "--object"},
        {"no output given", {"klz", "gltf", tree, "--object", "0"}, "OUT"},
        {"missing tree", {"klz", "gltf", missing, output, "--object", "0"}, "missing.klz: not a readable collision tree: cannot open the file"},
        {"output in a missing folder",
         {"klz", "gltf", tree, GltfTree::utf8(t.dir.file("no/such/folder.gltf")), "--object", "0"}, "folder.gltf"},
        {"buffer over the output", {"klz", "gltf", tree, GltfTree::utf8(t.dir.file("out.bin")), "--object", "0", "--bin"},
         "out.bin"},
    };
    for (const Case& c : cases) {
        const KvtoolRun run = runKvtool(c.arguments);
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
    }
}

TEST(KvtoolGltf, ATreeCutShortAnywhereIsToldOrItsObjectWrittenNeverPartOfIt)
{
    GltfTree t;
    const Bytes whole = readFile(t.path);
    const auto cut = t.dir.file("cut.klz");
    const auto out = t.dir.file("cut.gltf");
    for (std::size_t length = 0; length < whole.size(); ++length) {
        writeFile(cut, std::span(whole).first(length));
        std::filesystem::remove(out);
        const KvtoolRun run = t.gltf(cut, out, {"--object", "0"});
        if (run.status == 2) {
            EXPECT_NE(run.err.find("cut.klz"), std::string::npos) << length << ": " << run.err;
            EXPECT_FALSE(std::filesystem::exists(out)) << length;
            continue;
        }
        // Records that the cut leaves whole are written with their values; the others belong to
        // no object any more.
        ASSERT_EQ(run.status, 0) << length << ": " << run.err;
        const Json gltf = readJson(out);
        for (const Json& node : gltf.value("nodes", Json::array())) {
            if (node["name"] == "Куб 1")
                EXPECT_EQ(node["translation"], Json::parse("[0.5, 1, 1.5]")) << length;
            else
                EXPECT_EQ(node["translation"], Json::parse("[5, 5, 5]")) << length << ": " << node["name"];
        }
    }
}

TEST(KvtoolGltf, CountsTheFileCannotBackReadOnlyWhatIsThere)
{
    // A small tree whose header claims many records of every kind: a hundred thousand place the
    // sections far past the end, ten million place them beyond 32 bits.
    for (const auto& [claimed, status] : {std::pair{100'000, 0}, std::pair{10'000'000, 2}}) {
        GltfTree t;
        for (PrimitiveKind kind : kv::klz::AllKinds)
            t.tree.claim(kind, claimed);
        const auto path = t.dir.file("claims.klz");
        writeFile(path, t.tree.bytes());
        const auto out = t.dir.file("claims.gltf");
        const KvtoolRun run = t.gltf(path, out, {"--object", "0"});
        ASSERT_EQ(run.status, status) << claimed << ": " << run.err;
        if (status == 0) {
            EXPECT_LE(readJson(out).value("nodes", Json::array()).size(), 2u);
        } else {
            EXPECT_NE(run.err.find("a position does not fit 32 bits"), std::string::npos) << run.err;
        }
    }
}

} // namespace
} // namespace kvtest
