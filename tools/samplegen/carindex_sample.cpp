// SPDX-License-Identifier: MIT
#include "carindex_sample.h"

#include "random.h"

#include <string>

namespace kvsamples {
namespace {

// The record size follows from these widths: 4 * 32 + 40 = 168 bytes.
constexpr int kRecordCount = 82;
constexpr std::size_t kNameWidth = 32;
constexpr std::size_t kExtraWidth = 40;

const std::u16string_view kLatinMakes[] = {u"Falcon", u"Wanderer", u"Sterling", u"Mercury", u"Bolton",
                                           u"Harrier", u"Cormac",  u"Lindqvist", u"Aurora", u"Vesper"};
const std::u16string_view kCyrillicMakes[] = {u"Молния", u"Буревестник", u"Сокол", u"Волна", u"Звезда",
                                              u"Рассвет", u"Кречет"};
const std::u16string_view kLatinModels[] = {u"Coupe", u"Roadster", u"Sedan", u"Tourer", u"Pickup",
                                            u"Taxi", u"Police", u"Racer"};
const std::u16string_view kCyrillicModels[] = {u"купе", u"седан", u"такси", u"фургон", u"гоночный"};

// Widens char by char, which is right for ASCII input only.
std::u16string ascii(const std::string& s) { return {s.begin(), s.end()}; }

// 7 becomes "07" and 82 stays "82", which keeps the generated file names equally long.
std::u16string twoDigits(int n)
{
    std::u16string digits = ascii(std::to_string(n));
    if (digits.size() < 2)
        digits.insert(digits.begin(), u'0');
    return digits;
}

// Record n's fields: a third of the names are Cyrillic, every seventh record is padded with
// spaces, and every eleventh car name fills all 32 bytes.
void writeRecord(ByteSink& out, int n, Random& rng)
{
    const bool cyrillic = n % 3 == 1;
    // Records 3, 10, 17 and so on get spaces; the one pad byte serves all four text fields of the
    // record.
    const std::uint8_t pad = n % 7 == 3 ? ' ' : 0;
    const std::u16string number = twoDigits(n);

    std::u16string carName;
    std::u16string make;
    if (cyrillic) {
        // Both lists are indexed by n modulo their own length, so record 4 takes entry 4 of each.
        make = kCyrillicMakes[static_cast<std::size_t>(n) % std::size(kCyrillicMakes)];
        carName = make + u" " + std::u16string(kCyrillicModels[static_cast<std::size_t>(n) % std::size(kCyrillicModels)]);
    } else {
        make = kLatinMakes[static_cast<std::size_t>(n) % std::size(kLatinMakes)];
        carName = make + u" " + std::u16string(kLatinModels[static_cast<std::size_t>(n) % std::size(kLatinModels)]);
    }
    // Record 4 starts with a 15-character name; two suffixes of 13 bring it to 41, and the cut
    // leaves 32. Records 15, 26 and so on follow.
    if (n % 11 == 4) {
        while (carName.size() < kNameWidth)
            carName += cyrillic ? u" особой серии" : u" Limited Edition";
        carName.resize(kNameWidth);
        // A space in the last byte would look like padding, and the name would no longer count as
        // full.
        if (carName.back() == u' ')
            carName.back() = u'X';
    }

    out.text(u"car_" + number + (cyrillic ? u"_rus" : u"_std"), kNameWidth, pad);
    out.text(u"car_" + number + u".4ds", kNameWidth, pad);
    out.text(u"car_" + number + u"_shadow.4ds", kNameWidth, pad);
    out.text(carName, kNameWidth, pad);

    // Handling and price data the editor leaves alone.
    const std::size_t start = out.size();
    // The random values are drawn in writing order from the generator all records share, so
    // adding, removing or moving a draw changes the bytes that follow, in later records too.
    out.f32(rng.real(850, 2400));       // mass
    out.f32(rng.real(120, 260));        // top speed
    out.f32(rng.real(0.25, 0.45));      // drag
    out.i32(static_cast<std::int32_t>(rng.between(1500, 90000)));  // price
    out.i32(static_cast<std::int32_t>(rng.between(1, 6)));          // class
    out.i32(n);                                                     // order in the showroom
    out.f32(rng.real(1.2, 2.2));        // wheelbase
    out.f32(rng.real(0.1, 0.3));        // ground clearance
    out.u8(static_cast<std::uint8_t>(rng.between(1, 16)));        // colour count
    out.u8(static_cast<std::uint8_t>(rng.between(1, 255)));       // flags
    // The fields above take 34 bytes, so 6 filler bytes complete the 40.
    while (out.size() - start < kExtraWidth)
        out.u8(rng.nonZeroByte());
}

} // namespace

Bytes buildCarIndex()
{
    // The fixed seed makes each run write the same file.
    Random rng(0x636172);
    ByteSink out;
    out.reserve(kRecordCount * (4 * kNameWidth + kExtraWidth));
    for (int n = 1; n <= kRecordCount; ++n)
        writeRecord(out, n, rng);
    return out.take();
}

} // namespace kvsamples
