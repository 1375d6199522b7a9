// SPDX-License-Identifier: MIT
#include "json_stream.h"

#include <charconv>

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

// frames_ and ancestors_ grow and shrink together, while path_ is one step shorter, because the
// root has no step of its own.
class Builder final : public nlohmann::json_sax<json> {
public:
    Builder(const JsonStream::Handler& handler, std::size_t maxDepth) : handler_(handler), maxDepth_(maxDepth) {}

    JsonStream::Result result;

    bool null() override { return scalar(json(nullptr)); }
    bool boolean(bool value) override { return scalar(json(value)); }
    bool number_integer(number_integer_t value) override { return number(std::to_string(value)); }
    bool number_unsigned(number_unsigned_t value) override { return number(std::to_string(value)); }
    // Uses the source text and not the parsed value, so 1.10 keeps its last zero.
    bool number_float(number_float_t, const string_t& text) override { return number(text); }
    bool string(string_t& value) override { return scalar(json(std::move(value))); }
    // JSON text has no binary values, which leaves that type free to mark numbers.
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
        result.syntaxError = text;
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
    std::vector<Frame> frames_;
    std::vector<const json*> ancestors_;
    JsonPath path_; // steps to the top frame
};

} // namespace

JsonStream::Result JsonStream::parse(std::istream& in, const Handler& handler, std::size_t maxDepth)
{
    Builder builder(handler, maxDepth);
    // The last two arguments refuse input after the end of the value and allow comments.
    const bool parsed = json::sax_parse(in, &builder, json::input_format_t::json, true, true);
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
