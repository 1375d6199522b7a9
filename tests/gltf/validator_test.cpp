// SPDX-License-Identifier: MIT
// The glTF files kvtool writes pass the Khronos glTF validator with no error and no warning:
// every object of the sample tree, the buffer embedded and beside the file (under a name that
// needs escaping in its URI), records that are not drawn, an object with nothing to draw, and
// values at the ends of the single range.
#include "kvtool_harness.h"
#include "support/tree_fixture.h"
#include "tree_sample.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace kvtest {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Big = std::numeric_limits<float>::max();

std::string quoted(const std::filesystem::path& path)
{
    std::string out = "'";
    for (char c : path.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Writes the object's glTF with kvtool; the file's path.
std::filesystem::path writeGltf(const std::filesystem::path& tree, int object, const std::filesystem::path& out,
                                bool separate = false)
{
    std::vector<std::string> arguments = {"klz", "gltf", tree.string(), out.string(), "--object", std::to_string(object)};
    if (separate)
        arguments.push_back("--bin");
    const KvtoolRun run = runKvtool(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    return out;
}

TEST(GltfValidator, EveryWrittenFileHasNoErrorAndNoWarning)
{
    const std::filesystem::path node = KV_NODE, validator = KV_GLTF_VALIDATOR_DIR;
    if (std::string(KV_NODE).empty() || std::string(KV_NODE).ends_with("NOTFOUND") || !std::filesystem::exists(node))
        GTEST_SKIP() << "node is not installed: install Debian's nodejs (./dev test does)";
    if (!std::filesystem::exists(validator / "package.json"))
        GTEST_SKIP() << "the glTF validator is not installed in " << validator
                     << ": run scripts/gltf-validator.sh (./dev test does)";

    TempDir dir;
    std::vector<std::filesystem::path> files;

    const auto sample = dir.file("tree.klz");
    writeFile(sample, kvsamples::buildTree(kvsamples::smallTreeShape()));
    for (int object = 0; object < kvsamples::smallTreeShape().objectCount; ++object)
        files.push_back(writeGltf(sample, object, dir.file("sample_" + std::to_string(object) + ".gltf")));
    files.push_back(writeGltf(sample, 1, dir.path() / std::filesystem::path(u8"дом 1.gltf"), true));
    ASSERT_TRUE(std::filesystem::exists(dir.path() / std::filesystem::path(u8"дом 1.bin")));

    // Object 0: records not drawn beside drawn ones, and shapes of no size; object 1: faces only;
    // object 2: values at the ends of the single range; object 3: a cylinder alone.
    TreeFixture tree;
    tree.names = {"mixed", "faces", "huge", "cylinder"};
    tree.of(PrimitiveKind::Face) = {1, 1, 0};
    tree.of(PrimitiveKind::Box) = {0, 0, 2};
    tree.of(PrimitiveKind::Sphere) = {0, 0, 2};
    tree.of(PrimitiveKind::Cylinder) = {0, 3};
    tree.of(PrimitiveKind::Plane) = {0};
    ByteBuilder bytes = tree.build();
    const auto singles = [&](PrimitiveKind kind, std::size_t j, std::size_t offset, std::initializer_list<float> values) {
        std::size_t at = tree.recordOffset(kind, j) + offset;
        for (float v : values)
            bytes.f32(at, v), at += 4;
    };
    singles(PrimitiveKind::Box, 0, 8, {1, 1, 1, 1, 1, 1});
    singles(PrimitiveKind::Box, 1, 8, {0, NaN, 0, 1, 1, 1});
    singles(PrimitiveKind::Box, 2, 8, {-Big, -Big, -Big, Big, Big, Big});
    singles(PrimitiveKind::Sphere, 0, 8, {0, 0, 0, 0});
    singles(PrimitiveKind::Sphere, 1, 8, {0, 0, 0, -1});
    singles(PrimitiveKind::Sphere, 2, 8, {Big, Big, -Big, Big});
    singles(PrimitiveKind::Cylinder, 0, 8, {0, 0, NaN});
    singles(PrimitiveKind::Cylinder, 1, 8, {3, 4, 0.5f});
    singles(PrimitiveKind::Plane, 0, 8, {NaN, NaN, NaN, NaN, NaN, NaN});
    singles(PrimitiveKind::Plane, 0, 80, {1, 2, 3});
    const auto fixture = dir.file("fixture.klz");
    writeFile(fixture, bytes.bytes());
    for (int object = 0; object < 4; ++object)
        files.push_back(writeGltf(fixture, object, dir.file("fixture_" + std::to_string(object) + ".gltf")));

    const auto log = dir.file("validator.log");
    std::string command = quoted(node) + " " + quoted(KV_GLTF_VALIDATE_SCRIPT) + " " + quoted(validator);
    for (const auto& file : files)
        command += " " + quoted(file);
    command += " >" + quoted(log) + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    std::stringstream report;
    report << in.rdbuf();
    EXPECT_EQ(status, 0) << report.str();
    // One line for each file, each without errors or warnings.
    std::size_t clean = 0;
    for (std::string line; std::getline(report, line);)
        clean += line.find(": 0 errors, 0 warnings,") != std::string::npos ? 1 : 0;
    EXPECT_EQ(clean, files.size()) << report.str();
}

} // namespace
} // namespace kvtest
