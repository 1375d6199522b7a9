// SPDX-License-Identifier: MIT
#include "text/field_text.h"

#include "io/little_endian.h"
#include "text/int_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace kv {

// Converts field values to text and back, using the decimal separator the caller passes. Parsing
// trims the text, splits it into a DecimalNumber, then either rounds that exactly to an integer or
// rewrites it in ASCII for from_chars. Formatting goes the other way, through intToText or
// singleToText. fieldValueOfNumber starts from a double instead of text. Refusals carry both the
// reason and the field type.
FieldValue FieldValue::fromF32(float v) noexcept { return {bitsOfFloat(v)}; }
float FieldValue::asF32() const noexcept { return floatFromBits(bits); }

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string_view trimBlanks(std::u16string_view text)
{
    // Only spaces and tabs are dropped. Any other blank, or a blank inside the number, stays and
    // makes splitNumber fail.
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// One number in the locale's form, taken apart.
struct DecimalNumber {
    bool negative = false;
    std::string digits;        // mantissa digits, separator removed
    std::size_t pointPos = 0;  // digits before the separator
    std::int64_t exponent = 0; // saturated to a bound far beyond any type's range
    std::string exponentText;  // the exponent as written, sign included, for from_chars
};

// With a comma as separator, "-12,50E+3" gives negative, digits "1250", pointPos 2, exponent 3 and
// exponentText "+3". The digits are appended, so out must be freshly constructed. The whole text
// has to be used up, or the result is false.
bool splitNumber(std::u16string_view text, char16_t separator, DecimalNumber& out)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        out.negative = text[i] == u'-';
        ++i;
    }
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (isDigit(c)) {
            out.digits.push_back(static_cast<char>(c));
            if (!seenPoint)
                ++out.pointPos;
        } else if (c == separator && !seenPoint) {
            // A second separator ends the mantissa, and the final length check then refuses a text
            // such as "1,2,3".
            seenPoint = true;
        } else {
            break;
        }
    }
    // One digit on either side of the separator is enough: "5," and ",5" pass, while "-" and ","
    // do not.
    if (out.digits.empty())
        return false;
    if (i < text.size() && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
            expNegative = text[i] == u'-';
            out.exponentText.push_back(static_cast<char>(text[i]));
            ++i;
        }
        const std::size_t firstExpDigit = i;
        constexpr std::int64_t ExponentBound = 1'000'000'000;
        std::int64_t exponent = 0;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            // The cap is applied after every digit, so the next multiplication by ten cannot
            // overflow however long the exponent is.
            exponent = std::min(exponent * 10 + (text[i] - u'0'), ExponentBound);
            out.exponentText.push_back(static_cast<char>(text[i]));
        }
        // An exponent mark needs at least one digit, so "1E" and "1E+" are refused.
        if (i == firstExpDigit)
            return false;
        out.exponent = expNegative ? -exponent : exponent;
    }
    return i == text.size();
}

// Decimal exponent of the first non-zero digit (the number is d.ddd × 10^result), or nullopt for zero.
std::optional<std::int64_t> leadingExponent(const DecimalNumber& n)
{
    const auto first = n.digits.find_first_not_of('0');
    if (first == std::string::npos)
        return std::nullopt;
    // For "0,05" the digits are "005", pointPos is 1 and the first non-zero digit is at 2, which
    // gives 1 - 1 - 2 = -2, as in 5 × 10^-2.
    return static_cast<std::int64_t>(n.pointPos) - 1 - static_cast<std::int64_t>(first) + n.exponent;
}

// Rounds the exact decimal to the nearest integer, ties to even; nullopt when it is far beyond 32 bits.
std::optional<std::int64_t> roundToInteger(const DecimalNumber& n)
{
    const auto lead = leadingExponent(n);
    if (!lead)
        return 0;
    // This keeps the value below 10^13, so whole fits 64 bits, and a huge exponent cannot make the
    // loop below run on.
    if (*lead > 12)
        return std::nullopt;
    // Place of the decimal point within the digit string, after the exponent.
    const std::int64_t point = static_cast<std::int64_t>(n.pointPos) + n.exponent;
    std::int64_t whole = 0;
    for (std::int64_t k = 0; k < point; ++k) {
        // Places past the last digit count as zeros: "25E2" has its point at 4 and gives 2500.
        const char d = k < static_cast<std::int64_t>(n.digits.size()) ? n.digits[static_cast<std::size_t>(k)] : '0';
        whole = whole * 10 + (d - '0');
    }
    // Compare the fraction with one half.
    int versusHalf = -1;
    // A negative point means a value below 0.1, which is less than half, so versusHalf stays at
    // -1.
    if (point >= 0 && point < static_cast<std::int64_t>(n.digits.size())) {
        const auto frac = std::string_view(n.digits).substr(static_cast<std::size_t>(point));
        if (frac[0] > '5')
            versusHalf = 1;
        else if (frac[0] == '5')
            versusHalf = frac.find_first_not_of('0', 1) == std::string_view::npos ? 0 : 1;
    }
    // An exact half goes up only from an odd whole: 2.5 gives 2, 3.5 gives 4, and 2.51 gives 3.
    // The sign is applied afterwards, so -2.5 gives -2.
    if (versusHalf > 0 || (versusHalf == 0 && whole % 2 != 0))
        ++whole;
    return n.negative ? -whole : whole;
}

// Rewrites the number in the form from_chars reads, with "." as separator and without a leading
// plus, which from_chars does not accept: "+1,5E3" becomes "1.5e3".
std::string asciiNumber(const DecimalNumber& n)
{
    std::string s;
    if (n.negative)
        s.push_back('-');
    s.append(n.digits, 0, n.pointPos);
    if (n.pointPos < n.digits.size()) {
        s.push_back('.');
        s.append(n.digits, n.pointPos);
    }
    if (!n.exponentText.empty()) {
        s.push_back('e');
        s.append(n.exponentText);
    }
    return s;
}

Expected<FieldValue, FieldTextError> refuse(FieldTextRefusal refusal, FieldType type)
{
    return unexpected(FieldTextError{refusal, type});
}

Expected<FieldValue, FieldTextError> parseSingle(const DecimalNumber& n)
{
    const std::string ascii = asciiNumber(n);
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec == std::errc{} && end == ascii.data() + ascii.size() && std::isfinite(value))
        return FieldValue::fromF32(value);
    // Out of range: too large is refused; too small rounds to a zero of its sign.
    const auto lead = leadingExponent(n);
    // from_chars reports both extremes with the same error, so the size of the decimal tells them
    // apart: 1E39 has leading exponent 39 and is refused, 1E-50 has -50 and becomes zero.
    if (lead && *lead > 0)
        return refuse(FieldTextRefusal::OutOfRange, FieldType::F32);
    return FieldValue::fromF32(n.negative ? -0.0f : 0.0f);
}

} // namespace

std::u16string singleToText(float value, char16_t separator)
{
    if (std::isnan(value))
        return u"NaN";
    if (std::isinf(value))
        return value < 0 ? u"-Inf" : u"Inf";
    // Negative zero compares equal to zero as well, so its sign is not written.
    if (value == 0.0f)
        return u"0";

    // d.dddddde±XX: seven significant digits, correctly rounded from the single's exact value.
    std::array<char, 32> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<double>(value),
                                   std::chars_format::scientific, 6).ptr;
    const std::string_view sci(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    const bool negative = sci.front() == '-';
    const auto body = sci.substr(negative ? 1 : 0);
    const auto ePos = body.find('e');
    std::string digits;
    for (char c : body.substr(0, ePos))
        if (c != '.')
            digits.push_back(c);
    int exponent = 0;
    const auto expText = body.substr(ePos + 1);
    // from_chars does not accept a plus sign, so it is skipped; a minus is left for it to read.
    std::from_chars(expText.data() + (expText.front() == '+' ? 1 : 0), expText.data() + expText.size(), exponent);
    // 1.500000 leaves "15". One digit always stays, because the branches below need a first digit.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::u16string out;
    if (negative)
        out.push_back(u'-');
    auto appendDigits = [&out](std::string_view ds) { out.append(ds.begin(), ds.end()); };

    // Plain notation covers exponents -4 to 6: 1234567 and 0.0001 are written out, while 10000000
    // becomes "1E+07" and 0.00001 becomes "1E-05".
    if (exponent >= 7 || exponent < -4) {
        out.push_back(static_cast<char16_t>(digits[0]));
        if (digits.size() > 1) {
            out.push_back(separator);
            appendDigits(std::string_view(digits).substr(1));
        }
        out.push_back(u'E');
        out.push_back(exponent < 0 ? u'-' : u'+');
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10)
            out.push_back(u'0');
        out += intToText(static_cast<std::int64_t>(magnitude));
    } else if (exponent >= 0) {
        const auto wholeDigits = static_cast<std::size_t>(exponent) + 1;
        // 1500 has digits "15" and four whole places, so two zeros are added. 12.5 has digits
        // "125" and two whole places, so the separator goes after "12".
        if (digits.size() <= wholeDigits) {
            appendDigits(digits);
            out.append(wholeDigits - digits.size(), u'0');
        } else {
            appendDigits(std::string_view(digits).substr(0, wholeDigits));
            out.push_back(separator);
            appendDigits(std::string_view(digits).substr(wholeDigits));
        }
    } else {
        out.push_back(u'0');
        out.push_back(separator);
        // For 0.05 the exponent is -2, which puts one zero between the separator and the 5.
        out.append(static_cast<std::size_t>(-exponent - 1), u'0');
        appendDigits(digits);
    }
    return out;
}

std::u16string toFieldText(FieldValue value, FieldType type, char16_t separator)
{
    switch (type) {
    case FieldType::U8: return intToText(value.asU8());
    case FieldType::I16: return intToText(value.asI16());
    case FieldType::F32: return singleToText(value.asF32(), separator);
    }
    return {};
}

std::u16string fieldRangeText(FieldType type, char16_t separator)
{
    // The limit is shortened to seven digits like any other single, so with a comma it reads
    // "±3,402823E+38".
    if (type == FieldType::F32)
        return u"±" + singleToText(std::numeric_limits<float>::max(), separator);
    const IntegerRange range = integerRange(type);
    return intToText(range.low) + u" … " + intToText(range.high);
}

Expected<FieldValue, FieldTextError> fieldValueOfNumber(double number, FieldType type)
{
    if (type == FieldType::F32) {
        // The comparison is negated so that NaN, which fails every comparison, is refused too. The
        // integer check below does the same.
        if (!(std::fabs(number) < SingleOverflow))
            return refuse(FieldTextRefusal::OutOfRange, type);
        return FieldValue::fromF32(static_cast<float>(number));
    }
    const double rounded = std::nearbyint(number); // the default rounding: ties to even
    const IntegerRange range = integerRange(type);
    if (!(rounded >= static_cast<double>(range.low) && rounded <= static_cast<double>(range.high)))
        return refuse(FieldTextRefusal::OutOfRange, type);
    return type == FieldType::U8 ? FieldValue::fromU8(static_cast<std::uint8_t>(rounded))
                                 : FieldValue::fromI16(static_cast<std::int16_t>(rounded));
}

Expected<FieldValue, FieldTextError> parseFieldText(std::u16string_view text, FieldType type, char16_t separator)
{
    const auto trimmed = trimBlanks(text);
    if (trimmed.empty())
        return refuse(FieldTextRefusal::Empty, type);
    DecimalNumber number;
    // The words singleToText writes for NaN and the infinities contain no digits, so they are
    // refused here when read back.
    if (!splitNumber(trimmed, separator, number))
        return refuse(FieldTextRefusal::NotANumber, type);
    if (type == FieldType::F32)
        return parseSingle(number);

    const auto rounded = roundToInteger(number);
    const IntegerRange range = integerRange(type);
    // Rounding comes before the range check, so a fraction just past a limit is accepted if it
    // rounds back to it. An empty result means the number was too large to round and must be
    // tested before it is read.
    if (!rounded || *rounded < range.low || *rounded > range.high)
        return refuse(FieldTextRefusal::OutOfRange, type);
    return type == FieldType::U8 ? FieldValue::fromU8(static_cast<std::uint8_t>(*rounded))
                                 : FieldValue::fromI16(static_cast<std::int16_t>(*rounded));
}

} // namespace kv
