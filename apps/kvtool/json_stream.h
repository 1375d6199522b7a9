// SPDX-License-Identifier: MIT
#pragma once
// A JSON document read as a stream (nlohmann-json's SAX parser): elements are built one at a
// time and handed to a handler as soon as they are complete, which may take them and so keep
// memory to the size of one element. Numbers are kept as their text (a binary value holding it),
// so that a single is read from its decimal, not through a double ("-0" stays "-0"). Duplicate
// keys are told; a syntax error or a number out of range is told with its line and column, any
// input it quotes cut short.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvtool {

struct JsonStep {
    std::string key;         // in an object
    std::int64_t index = -1; // in an array (then key is empty)
};

using JsonPath = std::vector<JsonStep>;

// "/objects/0/records/3" (RFC 6901: "~" and "/" in keys escaped).
std::string jsonPointer(const JsonPath& path);

class JsonStream {
public:
    // Called for each complete element below the root; returning true takes the element, which is
    // then not kept in its parent. ancestors[d] is the element being built at depth d (0: root).
    using Handler = std::function<bool(const JsonPath& path, nlohmann::json& value,
                                       const std::vector<const nlohmann::json*>& ancestors)>;

    struct Result {
        std::optional<std::string> syntaxError; // nlohmann's message, with line and column
        nlohmann::json root;                    // what the handler did not take
        std::vector<std::string> duplicateKeys; // pointers of keys given twice
    };

    static Result parse(std::istream& in, const Handler& handler, std::size_t maxDepth = 32);
};

// The text of a number kept by the stream, or nullopt for any other value.
std::optional<std::string_view> numberText(const nlohmann::json& value);
// A number kept by the stream as an integer, when it is one that fits.
std::optional<std::int64_t> integerOf(const nlohmann::json& value);
// "a string", "an object", ... for messages.
const char* jsonKind(const nlohmann::json& value);

} // namespace kvtool
