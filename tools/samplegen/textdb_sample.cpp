// SPDX-License-Identifier: MIT
#include "textdb_sample.h"

#include "random.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvsamples {
namespace {

// Builds two text databases in memory, one from fixed strings and one from seeded random
// sentences. Both builders fill a vector of id and text pairs in ascending id order, and layOut
// turns that vector into the final bytes. The vector's order becomes the file's order for index
// and texts alike. The random variant draws from a single generator, so adding, removing or moving
// a draw changes the sentences that follow.
struct Entry {
    std::int32_t id;
    std::string text;  // ASCII
};

constexpr std::int32_t kFirstMission = 5000;
constexpr std::int32_t kEndMarker = 6000;

Bytes layOut(const std::vector<Entry>& entries)
{
    // Eight bytes of count and revision, then eight per entry, hence the extra one.
    const std::size_t indexEnd = 8 * (entries.size() + 1);
    std::size_t total = indexEnd;
    for (const Entry& e : entries)
        total += e.text.size() + 1;

    ByteSink out;
    out.reserve(total);
    out.i32(static_cast<std::int32_t>(entries.size()));
    out.i32(0x00010002);  // format revision
    // Offsets count from the start of the file and must advance by exactly what the second loop
    // writes, the text plus its zero. With the 29 entries of buildTextDb the index ends at 240, so
    // "New game" starts there and "Load game" at 249.
    std::size_t offset = indexEnd;
    for (const Entry& e : entries) {
        out.i32(e.id);
        out.i32(static_cast<std::int32_t>(offset));
        offset += e.text.size() + 1;
    }
    for (const Entry& e : entries) {
        out.raw(std::as_bytes(std::span(e.text.data(), e.text.size())));
        out.u8(0);
    }
    return out.take();
}

const std::string_view kWords[] = {
    "the",   "convoy", "harbour", "bridge", "police", "garage", "deliver", "before", "midnight", "north",
    "road",  "quickly", "meet",   "contact", "at",    "station", "escort", "truck",  "avoid",    "patrol",
    "city",  "tunnel", "square",  "return", "car",    "safely", "to",      "the",    "old",      "factory",
    "river", "market", "chief",   "wants",  "you",    "find",   "driver",  "lost",   "cargo",    "depot",
};

std::string sentence(Random& rng, int minWords, int maxWords)
{
    std::string s;
    const auto words = rng.between(minWords, maxWords);
    for (std::int64_t w = 0; w < words; ++w) {
        if (w)
            s += ' ';
        s += kWords[static_cast<std::size_t>(rng.between(0, static_cast<std::int64_t>(std::size(kWords)) - 1))];
    }
    // Needs a string that starts with a lower-case ASCII letter, so minWords must be at least 1
    // and kWords must stay lower-case.
    s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s + '.';
}

} // namespace

Bytes buildTextDb()
{
    std::vector<Entry> entries = {
        {1, "New game"},  {2, "Load game"},  {3, "Options"},     {10, "Sound volume"},
        {11, "Music"},    {12, "Controls"},  {100, "Yes"},       {101, "No"},
        {102, "Back"},    {200, "Loading..."},
    };
    const std::string missions[] = {
        "Mission 1: Pick up the chief at the station.",
        "Mission 2: Deliver the cargo to the harbour before midnight and do not let the police stop you.",
        "   Mission 3: Escort the truck through the tunnel.",
        "Mission 4: Find the lost driver",
        "Mission 5: Race across the city",
        "Mission 6: Meet the contact at the old factory",
        "Mission 7: Avoid the patrols on the north road and return the car to the garage safely, without a scratch.",
        "Mission 8: The market square",
        "Mission 9: Night delivery   ",
        "Mission 10: River crossing",
        "Mission 11: The depot job",
        "Mission 12: Final run",
    };
    std::int32_t id = kFirstMission;
    for (const std::string& m : missions)
        entries.push_back({id++, m});
    entries.push_back({kEndMarker, "End of missions"});
    const std::string after[] = {"Credits", "Programming", "Design", "Music and sound", "Testing", "Thanks for playing"};
    id = kEndMarker + 1;
    for (const std::string& a : after)
        entries.push_back({id++, a});
    return layOut(entries);
}

Bytes buildLargeTextDb()
{
    constexpr std::size_t kTargetSize = 10 * 1000 * 1000;
    Random rng(0x74786462);
    std::vector<Entry> entries;
    std::size_t size = 8;
    auto add = [&](std::int32_t id, std::string text) {
        // Mirrors the total in layOut (index pair, text and zero, on top of the 8 header bytes),
        // so the loop below stops at the first entry that reaches the target. The length has to be
        // read before the text is moved away.
        size += 8 + text.size() + 1;
        entries.push_back({id, std::move(text)});
    };
    for (std::int32_t id = 1; id <= 300; ++id)
        add(id, sentence(rng, 1, 4));
    for (std::int32_t id = kFirstMission; id < kFirstMission + 600; ++id)
        add(id, "Mission " + std::to_string(id - kFirstMission + 1) + ": " + sentence(rng, 4, 16));
    add(kEndMarker, "End of missions");
    // The loop increments before use, so the tail starts at 6001, right after the marker.
    std::int32_t id = kEndMarker;
    while (size < kTargetSize)
        add(++id, sentence(rng, 6, 24));
    return layOut(entries);
}

} // namespace kvsamples
