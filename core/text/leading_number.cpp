// SPDX-License-Identifier: MIT
#include "text/leading_number.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace kv {

namespace {

// Takes a number off the front of a text in two stages: a cursor that steps over blanks feeds the
// accepted sign, digits, period and exponent into an ASCII string, and std::from_chars converts
// that string. Copying first lets the number have blanks inside it and keeps the conversion away
// from whatever follows. When from_chars reports a result out of range it does not say in which
// direction, so the same string is then measured to choose infinity or zero.
bool isSkipped(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The text without the skipped characters, in a window onto the original.
class Cursor {
public:
    // The cursor rests on an unskipped character or at the end, here and after each advance, so
    // peek needs no blank handling.
    explicit Cursor(std::u16string_view text) : text_(text) { skip(); }
    bool atEnd() const { return pos_ >= text_.size(); }
    char16_t peek() const { return atEnd() ? u'\0' : text_[pos_]; }
    void advance() { ++pos_; skip(); }

private:
    void skip() { while (pos_ < text_.size() && isSkipped(text_[pos_])) ++pos_; }
    std::u16string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

double parseLeadingNumber(std::u16string_view text)
{
    Cursor c(text);
    std::string ascii;
    if (c.peek() == u'+' || c.peek() == u'-') {
        // Only the minus is copied, since from_chars accepts no leading plus.
        if (c.peek() == u'-')
            ascii.push_back('-');
        c.advance();
    }
    bool anyDigit = false;
    while (isDigit(c.peek())) {
        ascii.push_back(static_cast<char>(c.peek()));
        anyDigit = true;
        c.advance();
    }
    if (c.peek() == u'.') {
        ascii.push_back('.');
        c.advance();
        while (isDigit(c.peek())) {
            ascii.push_back(static_cast<char>(c.peek()));
            anyDigit = true;
            c.advance();
        }
    }
    if (!anyDigit)
        return 0.0;
    if (c.peek() == u'E' || c.peek() == u'e') {
        // The exponent counts only when digits follow; otherwise reading stops before the letter.
        Cursor look = c;
        // Written in lowercase even for "E", because the search for the exponent further down
        // looks for 'e'.
        std::string exponent = "e";
        look.advance();
        if (look.peek() == u'+' || look.peek() == u'-') {
            exponent.push_back(static_cast<char>(look.peek()));
            look.advance();
        }
        bool expDigit = false;
        while (isDigit(look.peek())) {
            exponent.push_back(static_cast<char>(look.peek()));
            expDigit = true;
            look.advance();
        }
        if (expDigit)
            ascii += exponent;
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: decide by the sign of the decimal exponent.
        const bool negative = ascii.front() == '-';
        const auto firstNonZero = ascii.find_first_of("123456789");
        const auto point = ascii.find('.');
        const auto ePos = ascii.find('e');
        long long exponent = 0;
        if (ePos != std::string::npos) {
            const char* first = ascii.data() + ePos + 1;
            if (*first == '+')
                ++first;
            // Digits are known to follow, so failure means more than a long long holds, and the
            // exponent's sign alone decides.
            if (std::from_chars(first, ascii.data() + ascii.size(), exponent).ec != std::errc{})
                exponent = (ascii[ePos + 1] == '-') ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
            // Past the int range every exponent decides alike; held there, the sum below cannot overflow.
            exponent = std::clamp<long long>(exponent, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        }
        const auto mantissaEnd = ePos == std::string::npos ? ascii.size() : ePos;
        const auto pointAt = point == std::string::npos ? mantissaEnd : point;
        // The power of ten of the first nonzero digit: "123e400" gives 3 - 0 - 1 + 400 = 402, so
        // infinity; "0.001e-400" gives 1 - 4 - 0 - 400 = -403, so zero.
        const long long lead = static_cast<long long>(pointAt) - static_cast<long long>(firstNonZero)
                               - (firstNonZero > pointAt ? 0 : 1) + exponent;
        if (lead > 0)
            return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return negative ? -0.0 : 0.0;
    }
    return value;
}

} // namespace kv
