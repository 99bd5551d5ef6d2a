/*
 * Shared helpers for commands that write FITS files: writing planes through a temporary part file,
 * collecting a header's cards in a stable order, and parsing a number option.
 */
#include "FitsOutput.h"

#include "common/InvariantNumber.h"
#include "common/PartFile.h"
#include "pictures/FitsReader.h"

#include <fmt/format.h>

#include <stdexcept>
#include <system_error>

namespace halvorn::hvtool {

void WriteFitsFile(const std::filesystem::path& path, std::span<const std::span<const float>> planes, int width,
                   int height, const FitsWriter::Cards* cards) {
    // The writer is given the part path and not the final one; the rename is left to the helper
    // around it.
    WriteThroughPart(
        path, [&](const std::filesystem::path& part) { FitsWriter::WritePlanes(part, planes, width, height, cards); });
}

FitsWriter::Cards HeaderCards(const std::filesystem::path& path, const FitsHeader& header) {
    FitsWriter::Cards cards;
    // Serves as a set of keywords already used, ignoring case; its values stay empty.
    FitsHeader taken = MakeCaseInsensitiveHeader();
    const auto take = [&](const std::string& keyword) {
        const auto found = header.find(keyword);
        // The insertion succeeds only the first time a keyword is met. With B, A, B in the file
        // and A, B, C in the header, the result is B, A, C. A card the header does not know is
        // dropped.
        if (found != header.end() && taken.emplace(found->first, std::string()).second) {
            cards.emplace_back(found->first, found->second);
        }
    };
    for (const HeaderCard& card : FitsReader::ReadCards(path)) {
        take(card.Keyword);
    }
    for (const auto& entry : header) {
        take(entry.first);
    }
    return cards;
}

double NumberArgument(std::string_view command, std::string_view option, const std::string& text) {
    const auto value = ParseInvariantDouble(text);
    if (!value) {
        throw std::invalid_argument(fmt::format("hvtool {}: {} needs a number, not '{}'", command, option, text));
    }
    return *value;
}

} // namespace halvorn::hvtool
