/*
 * Builds small FITS files in memory for the tests and writes them in one go. A header of
 * 80-character cards is closed by END and filled with blanks to a whole block; the samples follow
 * and are filled with zero bytes. Padding works from the length so far, so it must come right
 * after the part it closes.
 */
#include "GpuTestFrames.h"

#include <fmt/format.h>
#include <fstream>

namespace tarnwick::testing {
namespace {

constexpr std::size_t BlockBytes = 2880;

std::string Card(const std::string& key, const std::string& value) {
    // Key, equals sign and value take 8 + 2 + 20 = 30 characters; the resize adds the blanks and
    // would cut a longer card at 80.
    auto card = fmt::format("{:<8}= {:>20}", key, value);
    card.resize(80, ' ');
    return card;
}

void Pad(std::string& bytes, char fill) {
    // Rounds up to whole blocks: 480 bytes (six cards) become 2880, while 0 or 2880 bytes stay as
    // they are.
    bytes.resize((bytes.size() + BlockBytes - 1) / BlockBytes * BlockBytes, fill);
}

} // namespace

void WriteFits16(const std::filesystem::path& path, int width, int height, const std::vector<std::int16_t>& raw,
                 const std::vector<std::pair<std::string, std::string>>& cards) {
    std::string bytes = Card("SIMPLE", "T") + Card("BITPIX", "16") + Card("NAXIS", "2") +
                        Card("NAXIS1", std::to_string(width)) + Card("NAXIS2", std::to_string(height));
    for (const auto& [key, value] : cards) {
        bytes += Card(key, value);
    }
    bytes += fmt::format("{:<80}", "END");
    Pad(bytes, ' ');
    for (const auto sample : raw) {
        const auto word = static_cast<std::uint16_t>(sample);
        // FITS stores the high byte first: -2 is the word 0xFFFE and is written as FF, FE.
        bytes.push_back(static_cast<char>(word >> 8));
        bytes.push_back(static_cast<char>(word & 0xFF));
    }
    Pad(bytes, '\0');
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteHeaderBlocks(const std::filesystem::path& path, const std::vector<std::string>& cards, bool withEnd) {
    std::string bytes;
    for (const auto& card : cards) {
        bytes += fmt::format("{:<80}", card);
    }
    if (withEnd) {
        bytes += fmt::format("{:<80}", "END");
    }
    Pad(bytes, ' ');
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace tarnwick::testing
