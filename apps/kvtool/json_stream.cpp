// SPDX-License-Identifier: MIT
#include "json_stream.h"

#include "console.h"

#include <charconv>
#include <iterator>

namespace kvtool {

using nlohmann::json;

// Builds a JSON tree from nlohmann's parse events and offers each finished element below the root
// to a handler, which may take it and so keep it out of the tree. Builder holds a stack of the
// open containers; scalars and closed containers pass through place. Numbers are kept as their
// text inside binary values, which numberText, integerOf and jsonKind know how to read. Places are
// reported as JSON pointers, where the key a/b~c becomes /a~1b~0c.
std::string jsonPointer(const JsonPath& path)
{
    std::string out;
    for (const JsonStep& step : path) {
        out += '/';
        if (step.index >= 0) {
            out += std::to_string(step.index);
            continue;
        }
        for (char c : step.key) {
            if (c == '~')
                out += "~0";
            else if (c == '/')
                out += "~1";
            else
                out += c;
        }
    }
    return out.empty() ? "/" : out;
}

namespace {

// The text as the parser takes it, read in large blocks, with the last characters taken and their
// place: the parser hands an integer over as its value only, and "-0" is not 0 to a single field.
class TrackedChars {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    struct State {
        explicit State(std::istream& stream) : in(&stream), buffer(64 * 1024) {}

        std::istream* in;
        std::vector<char> buffer;
        std::size_t at = 0;
        std::size_t filled = 0;
        std::uint32_t recent = 0; // the last four characters taken, the last in the low byte
        std::size_t line = 1;     // of the last character taken
        std::size_t column = 0;

        bool atEnd()
        {
            if (at == filled) {
                in->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                filled = static_cast<std::size_t>(in->gcount());
                at = 0;
            }
            return filled == 0;
        }
        // Whether the integer 0 just taken was written "-0": the token ends at the last
        // character taken, or at the one before it (the parser takes one character past a number
        // unless the text ends there).
        bool negativeZero() const noexcept
        {
            constexpr std::uint32_t MinusZero = (std::uint32_t{'-'} << 8) | '0';
            return (recent & 0xFFFFu) == MinusZero || ((recent >> 8) & 0xFFFFu) == MinusZero;
        }
    };

    TrackedChars() = default;
    explicit TrackedChars(State& state) : state_(&state) {}

    const char& operator*() const { return state_->buffer[state_->at]; }
    TrackedChars& operator++()
    {
        State& s = *state_;
        const char c = s.buffer[s.at++];
        s.recent = (s.recent << 8) | static_cast<unsigned char>(c);
        if (c == '\n') {
            ++s.line;
            s.column = 0;
        } else {
            ++s.column;
        }
        return *this;
    }
    bool operator==(const TrackedChars& other) const { return atEnd() == other.atEnd(); }
    bool operator!=(const TrackedChars& other) const { return !(*this == other); }

private:
    bool atEnd() const { return !state_ || state_->atEnd(); }

    State* state_ = nullptr;
};

class Builder final : public nlohmann::json_sax<json> {
public:
    Builder(const JsonStream::Handler& handler, std::size_t maxDepth, const TrackedChars::State* chars)
        : handler_(handler), maxDepth_(maxDepth), chars_(chars)
    {
    }

    JsonStream::Result result;

    bool null() override { return scalar(json(nullptr)); }
    bool boolean(bool value) override { return scalar(json(value)); }
    bool number_integer(number_integer_t value) override
    {
        return number(value == 0 && chars_ && chars_->negativeZero() ? "-0" : std::to_string(value));
    }
    bool number_unsigned(number_unsigned_t value) override { return number(std::to_string(value)); }
    bool number_float(number_float_t, const string_t& text) override { return number(text); }
    bool string(string_t& value) override { return scalar(json(std::move(value))); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(json::object()); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override
    {
        Frame& top = frames_.back();
        // Noted now, because place will overwrite the earlier value under the same name.
        if (top.value.contains(name)) {
            JsonPath path = path_;
            path.push_back({name, -1});
            result.duplicateKeys.push_back(jsonPointer(path));
        }
        top.pendingKey = std::move(name);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override
    {
        std::string text = error.what();
        // Drop nlohmann's "[json.exception.parse_error.101] " tag.
        if (const auto end = text.find("] "); text.starts_with("[json.exception") && end != std::string::npos)
            text.erase(0, end + 2);
        // Quoted input in the message is cut: a huge token must not give a huge line.
        std::string shown;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t open = text.find('\'', at);
            const std::size_t close = open == std::string::npos ? open : text.rfind('\'');
            if (open == std::string::npos || close <= open) {
                shown += text.substr(at);
                break;
            }
            shown += text.substr(at, open + 1 - at) + cut(std::string_view(text).substr(open + 1, close - open - 1)) + "'";
            at = close + 1;
        }
        // Only a syntax error names its place; a number out of range gets one too.
        if (shown.find(" at line ") == std::string::npos && chars_)
            shown = "at line " + std::to_string(chars_->line) + ", column " + std::to_string(chars_->column) + ": " + shown;
        result.syntaxError = shown;
        return false;
    }

private:
    // An open container. nextIndex also counts elements the handler took: after element 0 is taken
    // the array is still empty, but the next one is rightly called 1.
    struct Frame {
        json value;
        std::string pendingKey;
        std::int64_t nextIndex = 0;
    };

    // The step at which a new element of the top frame stands.
    JsonStep nextStep() const
    {
        const Frame& top = frames_.back();
        if (top.value.is_array())
            return {std::string(), top.nextIndex};
        return {top.pendingKey, -1};
    }

    bool open(json value)
    {
        // With a limit of 2, [[1]] is read and a third bracket ends the parse.
        if (frames_.size() >= maxDepth_) {
            result.syntaxError = "nested deeper than " + std::to_string(maxDepth_) + " levels";
            return false;
        }
        // The step comes from the parent, so it must be taken before the new frame is on top.
        if (!frames_.empty())
            path_.push_back(nextStep());
        frames_.push_back({std::move(value), {}, 0});
        ancestors_.push_back(&frames_.back().value);
        refreshAncestors();
        return true;
    }

    bool close()
    {
        Frame done = std::move(frames_.back());
        frames_.pop_back();
        ancestors_.pop_back();
        refreshAncestors();
        if (frames_.empty()) {
            result.root = std::move(done.value);
            return true;
        }
        // The element needs its full path, while path_ must already be back at the parent; hence
        // the copy before the pop.
        JsonPath path = path_;
        path_.pop_back();
        return place(path, std::move(done.value));
    }

    bool scalar(json value)
    {
        if (frames_.empty()) {
            result.root = std::move(value);
            return true;
        }
        JsonPath path = path_;
        path.push_back(nextStep());
        return place(path, std::move(value));
    }

    bool number(const std::string& text)
    {
        return scalar(json::binary(json::binary_t::container_type(text.begin(), text.end())));
    }

    // Hands the finished element to the handler, and keeps it in its parent unless taken.
    bool place(const JsonPath& path, json value)
    {
        Frame& top = frames_.back();
        // The ancestors hold only what was kept so far, and the pointers to them are good only
        // during this call.
        const bool taken = handler_(path, value, ancestors_);
        if (top.value.is_array()) {
            ++top.nextIndex;
            if (!taken)
                top.value.push_back(std::move(value));
        } else if (!taken) {
            top.value[top.pendingKey] = std::move(value);
        }
        return true;
    }

    // Frames move when the vector grows: the pointers are taken anew.
    void refreshAncestors()
    {
        for (std::size_t d = 0; d < frames_.size(); ++d)
            ancestors_[d] = &frames_[d].value;
    }

    const JsonStream::Handler& handler_;
    std::size_t maxDepth_;
    const TrackedChars::State* chars_;
    std::vector<Frame> frames_;
    std::vector<const json*> ancestors_;
    JsonPath path_; // steps to the top frame
};

} // namespace

JsonStream::Result JsonStream::parse(std::istream& in, const Handler& handler, std::size_t maxDepth)
{
    TrackedChars::State chars(in);
    Builder builder(handler, maxDepth, &chars);
    const bool parsed =
        json::sax_parse(TrackedChars(chars), TrackedChars(), &builder, json::input_format_t::json, true, true);
    if (!parsed && !builder.result.syntaxError)
        builder.result.syntaxError = "cannot be read";
    return std::move(builder.result);
}

// The view points into value and is good only while value lives unchanged.
std::optional<std::string_view> numberText(const json& value)
{
    if (!value.is_binary())
        return std::nullopt;
    const auto& bytes = value.get_binary();
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::optional<std::int64_t> integerOf(const json& value)
{
    const auto text = numberText(value);
    if (!text)
        return std::nullopt;
    std::int64_t number = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), number);
    // The whole text must be used up: 12 passes, while 1.0 and 1e3 stop early and, like numbers
    // beyond 64 bits, give nothing.
    if (ec != std::errc{} || end != text->data() + text->size())
        return std::nullopt;
    return number;
}

const char* jsonKind(const json& value)
{
    // Asked first, since numbers are stored as binary.
    if (value.is_binary())
        return "a number";
    switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "an array";
    default: return "a number";
    }
}

} // namespace kvtool
