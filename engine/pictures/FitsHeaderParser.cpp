/*
 * Walks a FITS header block by block, cutting each block into fixed-length cards until END, and
 * yields either a keyword map or a list of cards in file order. ReadImageHeader and ReadCards
 * check the opening card, read the primary header at offset 0, and go on to the header right after
 * it when the primary says NAXIS 0 and EXTEND T. The map route throws when the file runs out
 * before END, while the list route returns the cards gathered so far.
 */
#include "pictures/FitsHeaderParser.h"

#include "common/ReaderErrors.h"
#include "pictures/FitsReader.h"
#include "pictures/ReadOnlyFile.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace halvorn {

namespace {

constexpr std::size_t CardsPerBlock = FitsHeaderParser::BlockBytes / FitsHeaderParser::CardBytes;
constexpr std::size_t KeywordColumns = 8;
constexpr std::size_t ValueIndicatorColumn = 8; // column 9, 0-based
constexpr std::size_t ValueFieldColumn = 10;    // column 11, 0-based

using Block = std::array<std::byte, FitsHeaderParser::BlockBytes>;

// False for a partly filled block too, so a short tail at the end of the file is never parsed as
// cards.
bool ReadBlock(const ReadOnlyFile& file, std::int64_t offset, Block& block) {
    return file.ReadAt(offset, block) == block.size();
}

// Card text as ASCII: a byte above 127 reads as '?'.
std::string CardText(const Block& block, std::size_t index) {
    std::string card(FitsHeaderParser::CardBytes, ' ');
    for (std::size_t i = 0; i < card.size(); ++i) {
        const auto byte = static_cast<unsigned char>(block[index * FitsHeaderParser::CardBytes + i]);
        card[i] = byte > 127 ? '?' : static_cast<char>(byte);
    }
    return card;
}

std::string_view Keyword(std::string_view card) {
    return FitsHeaderParser::Trim(card.substr(0, KeywordColumns));
}

// A blank keyword makes a card commentary even with '=' in column 9. The card must be full length,
// as CardText gives it, for the column to exist.
bool IsValueCard(std::string_view card, std::string_view keyword) {
    return !keyword.empty() && card[ValueIndicatorColumn] == '=';
}

// A FITS file opens with the SIMPLE card. Anything else (a text file, random bytes, a picture of another kind) is
// refused as such, rather than read on to its end and called a truncated header; a file cut inside that first
// keyword is a truncated header still.
void CheckFirstCard(const ReadOnlyFile& file) {
    constexpr std::string_view First = "SIMPLE  ";
    std::array<std::byte, KeywordColumns> start{};
    const std::size_t read = file.ReadAt(0, start);
    std::string text(read, ' ');
    for (std::size_t i = 0; i < read; ++i) {
        text[i] = static_cast<char>(start[i]);
    }
    // A short read passes if it is a prefix of the keyword: "SIM", or an empty file, gets through
    // here and ReadHeader then reports truncation, while "SIX" is refused at once.
    if (read < KeywordColumns ? !First.starts_with(text) : Keyword(text) != "SIMPLE") {
        throw InvalidDataException("Not a FITS file");
    }
}

struct CardsOfHeader {
    bool Ended = false;   // the "END" card was reached
    std::string Naxis;    // the NAXIS value, to see whether an extension follows
    std::string Extend;   // the EXTEND value
    // Set only together with Ended; it stays 0 when the header breaks off.
    std::int64_t Next{0}; // the offset after the block holding "END"
};

CardsOfHeader ReadCardsOfHeader(const ReadOnlyFile& file, std::int64_t offset, std::vector<HeaderCard>& cards) {
    CardsOfHeader result;
    Block block;
    while (ReadBlock(file, offset, block)) {
        offset += FitsHeaderParser::BlockBytes;
        for (std::size_t index = 0; index < CardsPerBlock; ++index) {
            const std::string card = CardText(block, index);
            const std::string keyword(Keyword(card));
            if (keyword == "END") {
                result.Ended = true;
                // The offset has already moved past this block, so cards after END are skipped and
                // Next falls on a block boundary.
                result.Next = offset;
                return result;
            }
            const std::string_view rest = FitsHeaderParser::Trim(std::string_view(card).substr(KeywordColumns));
            // Wholly blank cards are padding; a blank keyword followed by text is kept as a
            // comment.
            if (keyword.empty() && rest.empty()) {
                continue;
            }
            if (IsValueCard(card, keyword)) {
                auto [value, comment] = FitsReader::SplitValue(std::string_view(card).substr(ValueFieldColumn));
                // Both values are copied here, before the push below moves the text away. A
                // repeated keyword leaves its last value.
                if (keyword == "NAXIS") {
                    result.Naxis = value;
                } else if (keyword == "EXTEND") {
                    result.Extend = value;
                }
                cards.push_back({.Keyword = keyword, .Value = std::move(value), .Comment = std::move(comment)});
            } else {
                cards.push_back({.Keyword = keyword, .Value = {}, .Comment = std::string(rest)});
            }
        }
    }
    return result;
}

bool HasValue(const FitsHeader& header, std::string_view keyword, std::string_view value) {
    const auto found = header.find(keyword);
    return found != header.end() && found->second == value;
}

} // namespace

std::string_view FitsHeaderParser::Trim(std::string_view text) {
    constexpr std::string_view whiteSpace = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(whiteSpace);
    if (first == std::string_view::npos) {
        // Blank text must leave here, since substr would throw on npos.
        return {};
    }
    return text.substr(first, text.find_last_not_of(whiteSpace) - first + 1);
}

FitsHeaderParser::ParsedHeader FitsHeaderParser::ReadHeader(const ReadOnlyFile& file, std::int64_t offset) {
    ParsedHeader result{.Header = MakeCaseInsensitiveHeader()};
    Block block;
    while (true) {
        if (!ReadBlock(file, offset, block)) {
            throw InvalidDataException("Truncated FITS header");
        }
        offset += BlockBytes;
        for (std::size_t index = 0; index < CardsPerBlock; ++index) {
            const std::string card = CardText(block, index);
            const std::string_view keyword = Keyword(card);
            if (keyword == "END") {
                result.DataOffset = offset;
                return result;
            }
            if (IsValueCard(card, keyword)) {
                // A repeated keyword keeps its last value, whereas ReadCards lists every
                // occurrence.
                result.Header.insert_or_assign(std::string(keyword),
                                               FitsReader::CleanValue(std::string_view(card).substr(ValueFieldColumn)));
            }
        }
    }
}

FitsHeaderParser::ParsedHeader FitsHeaderParser::ReadImageHeader(const ReadOnlyFile& file) {
    CheckFirstCard(file);
    ParsedHeader primary = ReadHeader(file, 0);
    // NAXIS 0 means the primary has no data, so its DataOffset is where the extension's header
    // starts. Otherwise that offset already points at the samples.
    if (!HasValue(primary.Header, "NAXIS", "0") || !HasValue(primary.Header, "EXTEND", "T")) {
        return primary;
    }
    ParsedHeader extension = ReadHeader(file, primary.DataOffset);
    for (auto& [keyword, value] : extension.Header) {
        // The extension wins where both headers hold a keyword, so its own NAXIS replaces the
        // primary's 0; keywords found only in the primary survive.
        primary.Header.insert_or_assign(keyword, std::move(value));
    }
    return {.Header = std::move(primary.Header), .DataOffset = extension.DataOffset};
}

std::vector<HeaderCard> FitsHeaderParser::ReadCards(const ReadOnlyFile& file) {
    CheckFirstCard(file);
    std::vector<HeaderCard> cards;
    const CardsOfHeader primary = ReadCardsOfHeader(file, 0, cards);
    // Without Ended, Next would still be 0 and the primary would be listed twice.
    if (primary.Ended && primary.Naxis == "0" && primary.Extend == "T") {
        // A card with no keyword marks where the extension's cards begin.
        cards.push_back({.Keyword = {}, .Value = {}, .Comment = "image extension"});
        ReadCardsOfHeader(file, primary.Next, cards);
    }
    return cards;
}

} // namespace halvorn
