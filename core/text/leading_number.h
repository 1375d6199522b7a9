// SPDX-License-Identifier: MIT
#pragma once
// The lenient leading-number parse: locale-blind, the period its only decimal separator.
// Spaces, tabs and line feeds are skipped wherever they stand; then an optional sign, digits with
// an optional period (digits on at least one side), and an optional exponent (E or e, an optional
// sign, digits) are taken; reading stops at the first character that cannot continue the number.
// It never fails: a text in which no number starts gives 0. Magnitudes beyond the double range
// give an infinity of their sign.
#include <string_view>

namespace kv {

double parseLeadingNumber(std::u16string_view text);

} // namespace kv
