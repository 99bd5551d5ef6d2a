/*
 * Assembles FITS bytes in memory and moves them to and from disk whole. Fixed-width cards are
 * joined into a header unit, samples are encoded into a data unit, and a complete file is simply
 * one after the other. That works because the header unit is padded up to a block boundary, so the
 * data begins on one; the data unit is padded the same way unless the caller turns it off.
 */
#include "support/FitsFixture.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace halvorn::testing {

namespace {

constexpr std::size_t CardBytes = 80;
constexpr std::size_t BlockBytes = 2880;

// Takes the highest byte first by shifting, so the result does not depend on the machine's byte
// order: a 16-bit 0x1234 gives 0x12 at shift 8, then 0x34 at shift 0.
template <typename Unsigned> void AppendBigEndian(std::string& bytes, Unsigned value) {
    for (int shift = 8 * (static_cast<int>(sizeof value) - 1); shift >= 0; shift -= 8) {
        bytes += static_cast<char>((value >> shift) & 0xFF);
    }
}

void FillToBlock(std::string& bytes, char fill) {
    // The outer remainder turns a whole block of padding into none: 2880 bytes, or an empty
    // string, stay as they are, while 480 bytes get 2400 more.
    bytes.append((BlockBytes - bytes.size() % BlockBytes) % BlockBytes, fill);
}

} // namespace

std::string ValueCard(std::string_view keyword, std::string_view valueField) {
    std::string card(keyword);
    // Cuts as well as pads: a longer keyword loses its tail, which keeps the "= " in columns 9 and
    // 10.
    card.resize(8, ' ');
    card += "= ";
    card += valueField;
    return TextCard(card);
}

std::string TextCard(std::string_view text) {
    std::string card(text.substr(0, CardBytes));
    card.resize(CardBytes, ' ');
    return card;
}

std::vector<std::string> ImageCards(int bitpix, const std::vector<std::int64_t>& axes) {
    std::vector<std::string> cards;
    cards.push_back(ValueCard("SIMPLE", "                   T"));
    cards.push_back(ValueCard("BITPIX", std::to_string(bitpix)));
    cards.push_back(ValueCard("NAXIS", std::to_string(axes.size())));
    for (std::size_t axis = 0; axis < axes.size(); ++axis) {
        cards.push_back(ValueCard("NAXIS" + std::to_string(axis + 1), std::to_string(axes[axis])));
    }
    return cards;
}

std::string HeaderUnit(const std::vector<std::string>& cards, bool withEnd) {
    std::string bytes;
    for (const auto& card : cards) {
        bytes += card;
    }
    if (withEnd) {
        bytes += TextCard("END");
    }
    FillToBlock(bytes, ' ');
    return bytes;
}

std::string DataUnit(int bitpix, std::span<const double> stored, bool fill) {
    std::string bytes;
    for (const double value : stored) {
        switch (bitpix) {
        case 8:
            bytes += static_cast<char>(static_cast<std::uint8_t>(value));
            break;
        case 16:
            // Goes through the signed type first so that negatives keep their two's complement
            // bits: -2 becomes 0xFFFE. The fraction is dropped, and the value must fit the type.
            AppendBigEndian(bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
            break;
        case 32:
            AppendBigEndian(bytes, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
            break;
        case 64:
            AppendBigEndian(bytes, static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
            break;
        case -32:
            AppendBigEndian(bytes, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
            break;
        case -64:
            AppendBigEndian(bytes, std::bit_cast<std::uint64_t>(value));
            break;
        default:
            // Reached only when there is a sample to encode: with an empty `stored`, any BITPIX
            // gives an empty string.
            throw std::invalid_argument("DataUnit: no encoding for BITPIX " + std::to_string(bitpix));
        }
    }
    if (fill) {
        FillToBlock(bytes, '\0');
    }
    return bytes;
}

std::string FitsFile(int bitpix, const std::vector<std::int64_t>& axes, std::span<const double> stored,
                     const std::vector<std::string>& extraCards) {
    auto cards = ImageCards(bitpix, axes);
    cards.insert(cards.end(), extraCards.begin(), extraCards.end());
    return HeaderUnit(cards) + DataUnit(bitpix, stored);
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    // A file that cannot be opened gives an empty string, just as an empty file does.
    bytes << file.rdbuf();
    return bytes.str();
}

} // namespace halvorn::testing

namespace halvorn {

void PrintTo(const HeaderCard& card, std::ostream* out) {
    *out << card.ToString();
}

} // namespace halvorn
