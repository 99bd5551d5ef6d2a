#include "pictures/FitsExtraCards.h"

#include "common/AsciiCase.h"
#include "common/InvariantNumber.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>

namespace halvorn {

namespace {

constexpr std::size_t MostKeywordLength = 8;
constexpr std::size_t ValueFieldColumns = 70; // columns 11-80
constexpr char NoAlternate = ' ';

using Names = std::span<const std::string_view>;

// Keywords the writer sets from its planes, and those describing a layout of the samples other than one plain
// image of floats (scaling, blank values, checksums of another data unit, extensions, tables, random groups,
// tile compression): carried over they would contradict the data or make the file fail verification.
constexpr std::string_view WriterOwned[] = {
    "SIMPLE",  "BITPIX",   "EXTEND",   "END",      "XTENSION", "PCOUNT",   "GCOUNT",   "GROUPS",   "BZERO",
    "BSCALE",  "BLANK",    "CHECKSUM", "DATASUM",  "TFIELDS",  "THEAP",    "CONTINUE", "ZIMAGE",   "ZCMPTYPE",
    "ZBITPIX", "ZMASKCMP", "ZQUANTIZ", "ZDITHER0", "ZSIMPLE",  "ZTENSION", "ZEXTEND",  "ZBLOCKED", "ZPCOUNT",
    "ZGCOUNT", "ZHECKSUM", "ZDATASUM", "ZBLANK",   "ZSCALE",   "ZZERO"};
// Roots followed by an index: NAXISn, table columns, random-group parameters, tile-compression axes and options.
constexpr std::string_view WriterOwnedRoots[] = {"NAXIS", "TTYPE", "TFORM",  "TBCOL", "TUNIT", "TNULL", "TSCAL",
                                                 "TZERO", "TDISP", "TDIM",   "TLMIN", "TLMAX", "TDMIN", "TDMAX",
                                                 "TCTYP", "TCUNI", "TCRPX",  "TCRVL", "TCDLT", "TCROT", "PTYPE",
                                                 "PSCAL", "PZERO", "ZNAXIS", "ZTILE", "ZNAME", "ZVAL"};

constexpr std::string_view StringNames[] = {"AUTHOR",   "BUNIT",   "CREATOR",  "EXTNAME",  "INSTRUME", "OBJECT",
                                            "OBSERVER", "ORIGIN",  "RADESYS",  "RADECSYS", "REFERENC", "SPECSYS",
                                            "SSYSOBS",  "SSYSSRC", "TELESCOP", "WCSNAME"};
constexpr std::string_view RealNames[] = {"DATAMAX", "DATAMIN",  "EQUINOX", "EPOCH",    "MJD-OBS",  "MJD-AVG",
                                          "RESTFRQ", "RESTFREQ", "RESTWAV", "OBSGEO-X", "OBSGEO-Y", "OBSGEO-Z",
                                          "VELOSYS", "ZSOURCE",  "VELANGL", "LONPOLE",  "LATPOLE"};
constexpr std::string_view IntegerNames[] = {"EXTVER", "EXTLEVEL", "WCSAXES"};
// WCS keywords indexed by one axis (CTYPE1), and by two numbers (PC1_2; of PV and PS only the first is an axis).
constexpr std::string_view StringAxisRoots[] = {"CTYPE", "CUNIT", "CNAME"};
constexpr std::string_view RealAxisRoots[] = {"CRPIX", "CRVAL", "CDELT", "CROTA", "CRDER", "CSYER"};
constexpr std::string_view MatrixRoots[] = {"PC", "CD"};
constexpr std::string_view ParameterRoots[] = {"PV", "PS"};

bool Contains(Names names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The keyword without a trailing alternate-description letter (CRPIX1A, PC1_2B); the letter, or NoAlternate.
std::pair<std::string_view, char> SplitAlternate(std::string_view keyword) {
    if (keyword.size() > 1 && keyword.back() >= 'A' && keyword.back() <= 'Z') {
        return {keyword.substr(0, keyword.size() - 1), keyword.back()};
    }
    return {keyword, NoAlternate};
}

// A WCS keyword that names axes: its alternate letter, the highest axis it names, and its kind.
struct WcsKeyword {
    char Alternate = NoAlternate;
    int HighestAxis = 0;
    FitsValueKind Kind = FitsValueKind::Free;
};

std::optional<int> Index(std::string_view digits) {
    return IsDigits(digits) ? ParseInvariantInt(digits) : std::nullopt;
}

std::optional<WcsKeyword> ParseWcsKeyword(std::string_view keyword) {
    const auto [name, alternate] = SplitAlternate(keyword);
    for (const Names roots : {Names(StringAxisRoots), Names(RealAxisRoots)}) {
        for (const std::string_view root : roots) {
            if (name.starts_with(root)) {
                if (const auto axis = Index(name.substr(root.size()))) {
                    return WcsKeyword{.Alternate = alternate,
                                      .HighestAxis = *axis,
                                      .Kind = roots.data() == StringAxisRoots ? FitsValueKind::String
                                                                              : FitsValueKind::Real};
                }
            }
        }
    }
    for (const Names roots : {Names(MatrixRoots), Names(ParameterRoots)}) {
        for (const std::string_view root : roots) {
            if (!name.starts_with(root)) {
                continue;
            }
            const std::string_view indices = name.substr(root.size());
            const auto underscore = indices.find('_');
            if (underscore == std::string_view::npos) {
                continue;
            }
            const auto first = Index(indices.substr(0, underscore));
            const auto second = Index(indices.substr(underscore + 1));
            if (!first || !second) {
                continue;
            }
            const bool isMatrix = roots.data() == MatrixRoots;
            return WcsKeyword{.Alternate = alternate,
                              .HighestAxis = isMatrix ? std::max(*first, *second) : *first,
                              .Kind = root == "PS" ? FitsValueKind::String : FitsValueKind::Real};
        }
    }
    return std::nullopt;
}

// WCSAXES, or WCSAXESa of an alternate description: the letter of its description.
std::optional<char> AxisCountAlternate(std::string_view keyword) {
    constexpr std::string_view name = "WCSAXES";
    if (keyword == name) {
        return NoAlternate;
    }
    if (keyword.size() == name.size() + 1 && keyword.starts_with(name) && keyword.back() >= 'A' &&
        keyword.back() <= 'Z') {
        return keyword.back();
    }
    return std::nullopt;
}

bool IsValidKeyword(std::string_view keyword) {
    return !keyword.empty() && keyword.size() <= MostKeywordLength &&
           std::all_of(keyword.begin(), keyword.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'; });
}

bool IsWriterOwned(std::string_view keyword) {
    if (Contains(WriterOwned, keyword)) {
        return true;
    }
    return std::any_of(std::begin(WriterOwnedRoots), std::end(WriterOwnedRoots), [&](std::string_view root) {
        return keyword.starts_with(root) && (keyword.size() == root.size() || IsDigits(keyword.substr(root.size())));
    });
}

bool IsCommentary(std::string_view keyword) {
    return keyword == "COMMENT" || keyword == "HISTORY";
}

// A finite number written with digits, sign, point and exponent only: texts such as "NaN" or "Infinity" parse as
// numbers but would make a card no FITS reader accepts.
bool IsBareNumber(std::string_view text) {
    const auto value = ParseInvariantDouble(text);
    return value && std::isfinite(*value) && text.find_first_not_of("0123456789+-.eE ") == std::string_view::npos;
}

bool IsInteger(std::string_view text) {
    const std::string_view digits = text.starts_with('-') || text.starts_with('+') ? text.substr(1) : text;
    return IsDigits(digits) && ParseInvariantInt(text).has_value();
}

// Takes `count` digits at `at` as a number.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) {
        return std::nullopt;
    }
    const std::string_view digits = text.substr(at, count);
    return IsDigits(digits) ? ParseInvariantInt(digits) : std::nullopt;
}

bool IsValidDay(int year, int month, int day) {
    constexpr std::array<int, 12> monthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) {
        return false;
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= monthDays[static_cast<std::size_t>(month - 1)] + (month == 2 && leap ? 1 : 0);
}

// A FITS date: "YYYY-MM-DD", optionally "Thh:mm:ss" with a decimal fraction, or the old "DD/MM/YY".
bool IsFitsDate(std::string_view text) {
    if (text.size() == 8 && text[2] == '/' && text[5] == '/') {
        const auto day = Digits(text, 0, 2);
        const auto month = Digits(text, 3, 2);
        const auto year = Digits(text, 6, 2);
        return day && month && year && IsValidDay(1900 + *year, *month, *day);
    }
    const auto year = Digits(text, 0, 4);
    const auto month = Digits(text, 5, 2);
    const auto day = Digits(text, 8, 2);
    if (!year || !month || !day || text[4] != '-' || text[7] != '-' || !IsValidDay(*year, *month, *day)) {
        return false;
    }
    if (text.size() == 10) {
        return true;
    }
    constexpr int mostSecond = 60; // a leap second
    const auto hour = Digits(text, 11, 2);
    const auto minute = Digits(text, 14, 2);
    const auto second = Digits(text, 17, 2);
    if (text[10] != 'T' || !hour || !minute || !second || text[13] != ':' || text[16] != ':' || *hour > 23 ||
        *minute > 59 || *second > mostSecond) {
        return false;
    }
    return text.size() == 19 || (text[19] == '.' && IsDigits(text.substr(20)));
}

bool HoldsKind(FitsValueKind kind, std::string_view value) {
    switch (kind) {
    case FitsValueKind::Real:
        return IsBareNumber(value) && value.size() <= ValueFieldColumns;
    case FitsValueKind::Integer:
        return IsInteger(value);
    case FitsValueKind::Date:
        return IsFitsDate(value);
    case FitsValueKind::Free:
    case FitsValueKind::String:
        break;
    }
    return true;
}

// Drops each WCSAXES card that a WCS keyword contradicts by naming a higher axis. Keywords of every description
// are held against each count, as fitsverify does: a count then dropped is still the standard's default.
void DropContradictedAxisCounts(FitsExtraCards::Cards& cards) {
    const auto isContradicted = [&](const auto& card) {
        if (!AxisCountAlternate(card.first)) {
            return false;
        }
        const int axes = ParseInvariantInt(card.second).value_or(0);
        return std::any_of(cards.begin(), cards.end(), [&](const auto& other) {
            const auto wcs = ParseWcsKeyword(other.first);
            return wcs && wcs->HighestAxis > axes;
        });
    };
    std::vector<std::string> contradicted;
    for (const auto& card : cards) {
        if (isContradicted(card)) {
            contradicted.push_back(card.first);
        }
    }
    std::erase_if(cards, [&](const auto& card) {
        return std::find(contradicted.begin(), contradicted.end(), card.first) != contradicted.end();
    });
}

// The standard forbids a PC matrix beside a CD matrix of the same description; the CD matrix is kept, as the sky
// solution reads it.
void DropMatrixBesideCd(FitsExtraCards::Cards& cards) {
    const auto matrixOf = [](const std::string& keyword, std::string_view root) -> std::optional<char> {
        const auto wcs = ParseWcsKeyword(keyword);
        if (wcs && keyword.starts_with(root) && keyword[root.size()] >= '0' && keyword[root.size()] <= '9') {
            return wcs->Alternate;
        }
        return std::nullopt;
    };
    std::vector<char> withCd;
    for (const auto& card : cards) {
        if (const auto alternate = matrixOf(card.first, "CD")) {
            withCd.push_back(*alternate);
        }
    }
    std::erase_if(cards, [&](const auto& card) {
        const auto alternate = matrixOf(card.first, "PC");
        return alternate && std::find(withCd.begin(), withCd.end(), *alternate) != withCd.end();
    });
}

} // namespace

FitsValueKind FitsExtraCards::KindOf(std::string_view keyword) {
    if (keyword.starts_with("DATE")) {
        return FitsValueKind::Date;
    }
    if (const auto wcs = ParseWcsKeyword(keyword)) {
        return wcs->Kind;
    }
    if (Contains(StringNames, keyword)) {
        return FitsValueKind::String;
    }
    if (Contains(RealNames, keyword)) {
        return FitsValueKind::Real;
    }
    if (Contains(IntegerNames, keyword)) {
        return FitsValueKind::Integer;
    }
    return FitsValueKind::Free;
}

bool FitsExtraCards::WritesBare(std::string_view keyword, std::string_view value) {
    const FitsValueKind kind = KindOf(keyword);
    if (kind == FitsValueKind::String || kind == FitsValueKind::Date) {
        return false;
    }
    return value.empty() || value == "T" || value == "F" || (IsBareNumber(value) && value.size() <= ValueFieldColumns);
}

std::string FitsExtraCards::CardText(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0xC0) {
            safe += '?';
        } else if (byte >= 0x20 && byte < 0x7F) {
            safe += c;
        }
        // control characters, and the continuation bytes of a sequence already written as '?', are dropped
    }
    return safe;
}

FitsExtraCards::Cards FitsExtraCards::Arrange(const Cards& given) {
    Cards cards;
    for (const auto& [givenKeyword, givenValue] : given) {
        std::string keyword = ToAsciiUpper(givenKeyword);
        std::string value = CardText(givenValue);
        if (!IsValidKeyword(keyword) || IsWriterOwned(keyword) || !HoldsKind(KindOf(keyword), value)) {
            continue;
        }
        const auto earlier =
            std::find_if(cards.begin(), cards.end(), [&](const auto& card) { return card.first == keyword; });
        if (earlier != cards.end() && !IsCommentary(keyword)) {
            earlier->second = std::move(value);
        } else {
            cards.emplace_back(std::move(keyword), std::move(value));
        }
    }
    DropMatrixBesideCd(cards);
    DropContradictedAxisCounts(cards);
    std::stable_partition(cards.begin(), cards.end(),
                          [](const auto& card) { return AxisCountAlternate(card.first).has_value(); });
    return cards;
}

} // namespace halvorn
