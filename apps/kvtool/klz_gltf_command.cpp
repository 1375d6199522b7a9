// SPDX-License-Identifier: MIT
#include "klz_gltf_command.h"

#include "filecommit/file_commit.h"
#include "klz_common.h"
#include "klz/object_plan.h"
#include "klz/select.h"
#include "gltf/object_gltf.h"

#include <memory>
#include <span>
#include <string>

namespace kvtool {

namespace {

// A failed read of the tree, told with its offset.
void failRead(Console& console, const kv::klz::KlzError& error)
{
    console.fail(Exit::Unusable, error.path, klzWhere(error), klzReason(error));
}

// A view of the string's bytes without a copy, so the string must outlive the span. replaceFile
// takes bytes, while the JSON is held as text.
std::span<const std::byte> bytesOf(const std::string& text)
{
    return std::as_bytes(std::span(text.data(), text.size()));
}

// The option parser writes the command line's values straight into these fields, and runGltf reads
// them once parsing is done. The paths stay UTF-8 text until then.
struct GltfArguments {
    std::string tree;
    std::string out;
    std::int32_t object = 0;
    bool separateBuffer = false;
};

// Loads the tree, selects the object, reads its plan and builds the whole glTF in memory before a
// file is touched, so a failure in any of these steps leaves existing output as it was.
void runGltf(const GltfArguments& arguments, Console& console)
{
    const std::filesystem::path tree = pathFromUtf8(arguments.tree);
    const std::filesystem::path out = pathFromUtf8(arguments.out);
    kv::klz::KlzDocument document;
    if (!loadTree(console, tree, document))
        return;
    const std::int32_t count = static_cast<std::int32_t>(document.ObjectNames.size());
    if (arguments.object < 0 || arguments.object >= count) {
        // An empty tree gets its own words, since a range "0 to -1" would make no sense; with 4
        // objects the message says 0 to 3.
        const std::string range = count == 0 ? "it has no objects"
                                             : "it has " + std::to_string(count) + " objects, numbered 0 to " +
                                                   std::to_string(count - 1);
        return console.fail(Exit::Unusable, tree, "",
                            "there is no object " + std::to_string(arguments.object) + ": " + range);
    }
    // readObjectPlan is given no index: it works on the document in the state this selection
    // leaves, so the order must stay.
    if (auto selected = kv::klz::selectObject(document, arguments.object); !selected)
        return failRead(console, selected.error());
    auto plan = kv::klz::readObjectPlan(document);
    if (!plan)
        return failRead(console, plan.error());

    kv::gltf::GltfOptions options;
    std::filesystem::path bin;
    if (arguments.separateBuffer) {
        // Only the extension changes, so out/room.gltf gets its buffer in out/room.bin.
        bin = std::filesystem::path(out).replace_extension(".bin");
        // With an output already named .bin both paths are the same, and the JSON would replace
        // the buffer just written.
        if (bin == out)
            return console.fail(Exit::Unusable, out, "", "the output's name ends in .bin, the name of its buffer");
        // Only the file name, without its folder: glTF resolves a relative name from the place of
        // the JSON, so the two files can be moved together.
        options.bufferFileName = utf8Path(bin.filename());
    }
    const kv::gltf::GltfFile file =
        kv::gltf::objectGltf(document, arguments.object, *plan, tree.filename().u16string(), options);
    // The buffer first: the JSON that names it is written only once it is there.
    if (!file.buffer.empty())
        if (auto written = kv::filecommit::replaceFile(bin, file.buffer); !written)
            return console.fail(Exit::Unusable, bin, "", written.error().reason);
    if (auto written = kv::filecommit::replaceFile(out, bytesOf(file.json)); !written)
        return console.fail(Exit::Unusable, out, "", written.error().reason);
    // Printed only after the writes have succeeded, so this line means the output is complete.
    console.out << utf8Path(out) << ": " << file.shapes << " shapes, " << file.faces << " faces left out, "
                << file.notDrawn << " records not drawn\n";
}

} // namespace

void addKlzGltfCommand(CLI::App& klz, Console& console)
{
    // Shared, because the callback runs during parsing, long after this function has returned; a
    // local variable would be gone by then.
    auto arguments = std::make_shared<GltfArguments>();
    CLI::App* command = klz.add_subcommand(
        "gltf", "Write one object's collision shapes as a glTF 2.0 file (for Blender's glTF importer and\n"
                "other viewers): boxes, rotated boxes (their bounds), spheres, cylinders and marks at the\n"
                "planes' clip centres, in the file's own coordinates; faces and records that cannot be drawn\n"
                "are left out and listed in the asset's extras.");
    command->add_option("TREE", arguments->tree, "the collision tree")->required();
    command->add_option("OUT", arguments->out, "the glTF file to write (replaced whole)")->required();
    command->add_option("--object", arguments->object, "the object's index, counted from 0 as in the dump")
        ->required();
    command->add_flag("--bin", arguments->separateBuffer,
                      "write the buffer into a .bin file of the same name beside it instead of embedding it");
    // The lambda's copy of the pointer keeps the arguments alive as long as the command exists.
    // The console is held by reference and must outlive the parsing.
    command->callback([arguments, &console] { runGltf(*arguments, console); });
}

} // namespace kvtool
