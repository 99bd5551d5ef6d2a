/*
 * Turns a free-form filter name into a mono role letter or a dual-band kind by reducing the text
 * and comparing it with small constant tables. Two reductions are used: Compact keeps accented and
 * Greek letters and feeds the mono lookup, while AsciiTokens drops them and feeds the dual-band
 * lookup, which also sets bandwidth tokens and a maker name aside. The overloads with a camera
 * flag lean on each other's one-argument forms, so the calls cannot go round in a circle. An
 * unrecognised name gives an empty optional or NotDualBand, not an error.
 */
#include "colour/FilterRole.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace halvorn {

namespace {

// Compared with the whole compacted name, so an entry must be lower-case and free of spaces and
// hyphens or it can never match.
constexpr std::array<std::pair<std::string_view, char>, 14> ExactNames{{
    {"l", 'L'}, {"lum", 'L'}, {"lumi", 'L'}, {"luminance", 'L'}, {"clear", 'L'},
    {"r", 'R'}, {"red", 'R'}, {"g", 'G'}, {"green", 'G'}, {"b", 'B'}, {"blue", 'B'},
    {"h", 'H'}, {"o", 'O'}, {"s", 'S'},
}};

// Walked in order, the first prefix that fits wins: "halpha" must be tried before "ha".
constexpr std::array<std::pair<std::string_view, char>, 10> LinePrefixes{{
    {"halpha", 'H'}, {"h\xCE\xB1", 'H'}, {"ha", 'H'}, {"oxygen", 'O'}, {"oiii", 'O'}, {"o3", 'O'},
    {"sulphur", 'S'}, {"sulfur", 'S'}, {"sii", 'S'}, {"s2", 'S'},
}};

// Matched against the name's tokens joined without separators: "L-eXtreme" arrives as "lextreme".
// New entries need that same form.
constexpr std::array<std::string_view, 20> HaOiiiNames{
    "lextreme", "lultimate", "lenhance", "lpara", "lsynergy", "alpt", "nbz", "nbzii", "duoband", "dualband",
    "duo", "haoiii", "hao3", "haoxygen", "ho", "d1", "c1", "triad", "colourmagicd1", "colormagicd1"};

// H-beta with OIII shares the kind of SII with OIII, so its names stand in this table too.
constexpr std::array<std::string_view, 11> SiiOiiiNames{
    "siioiii", "siio3", "s2o3", "s2oiii", "so", "d2", "c2", "colourmagicd2", "colormagicd2", "hbetaoiii", "hboiii"};

// "svbony" stands before "sv" so that the longer maker name is the one stripped.
constexpr std::array<std::string_view, 10> MakerPrefixes{
    "optolong", "antlia", "idas", "askar", "zwo", "svbony", "sv", "baader", "astronomik", "hutech"};

template <std::size_t N> bool IsIn(const std::array<std::string_view, N>& names, std::string_view name) {
    for (const std::string_view entry : names) {
        if (entry == name) {
            return true;
        }
    }
    return false;
}

// An absent name, an empty one and one of ASCII white space alone all count as blank.
bool IsBlank(std::optional<std::string_view> name) {
    if (!name) {
        return true;
    }
    for (const char c : *name) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\v' && c != '\f') {
            return false;
        }
    }
    return true;
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// The next code point of a UTF-8 text, or U+FFFD (a separator) for a broken sequence, moving i past it.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    // The cast matters where char is signed: a lead byte above 0x7F would otherwise be negative
    // and pass the ASCII test. At least this one byte is consumed per call, so a caller's loop
    // makes progress.
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) {
        return lead;
    }
    int extra = 0;
    char32_t code = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        code = lead & 0x07;
    } else {
        // A stray continuation byte or an impossible lead byte costs just itself; reading resumes
        // at the next byte.
        return 0xFFFD;
    }
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed, because it may start a character of
        // its own: 0xC3 followed by 'h' gives a separator and then 'h'.
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return 0xFFFD;
        }
        // Each continuation byte adds six bits. For 0xCE 0xB1 the lead leaves 0x0E, and 0x0E << 6
        // | 0x31 is 0x3B1, the Greek small alpha of the "h\xCE\xB1" prefix.
        code = (code << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return code;
}

bool IsLetterOrDigit(char32_t c) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }
    // The two ordinal indicators and the micro sign are letters that lie outside the Latin-1
    // letter range.
    if (c == 0xAA || c == 0xB5 || c == 0xBA) {
        return true;
    }
    if (c >= 0xC0 && c <= 0x24F) { // Latin-1 letters, Latin Extended-A and -B
        // The multiplication and division signs sit in the middle of the Latin-1 letters.
        return c != 0xD7 && c != 0xF7;
    }
    if (c >= 0x370 && c <= 0x3FF) { // Greek: its letters, without the marks and punctuation among them
        return c != 0x374 && c != 0x375 && c != 0x37E && c != 0x384 && c != 0x385 && c != 0x387 && c != 0x3F6 &&
               c != 0x378 && c != 0x379 && !(c >= 0x380 && c <= 0x383) && c != 0x38B && c != 0x38D && c != 0x3A2;
    }
    return false;
}

// Latin Extended-B's capitals: runs of capital and small pairs, and the few that stand alone.
char32_t LatinExtendedBLower(char32_t c) {
    // In this run the capitals have odd code points (0x1CD pairs with 0x1CE); in the runs below
    // they are even (0x1DE pairs with 0x1DF).
    const bool oddCapital = c >= 0x1CD && c <= 0x1DC;
    const bool evenCapital = (c >= 0x1DE && c <= 0x1EF) || (c >= 0x1F8 && c <= 0x21F) ||
                             (c >= 0x222 && c <= 0x233) || (c >= 0x246 && c <= 0x24F);
    if ((oddCapital && c % 2 == 1) || (evenCapital && c % 2 == 0)) {
        return c + 1;
    }
    // The digraphs come in three forms, capital, title case and small, so two code points lead to
    // one small letter. The others have their small letter elsewhere in the block.
    switch (c) {
    case 0x1C4:
    case 0x1C5: return 0x1C6; // DŽ, Dž
    case 0x1C7:
    case 0x1C8: return 0x1C9; // LJ, Lj
    case 0x1CA:
    case 0x1CB: return 0x1CC; // NJ, Nj
    case 0x1F1:
    case 0x1F2: return 0x1F3; // DZ, Dz
    case 0x1F4: return 0x1F5;
    case 0x1F6: return 0x195;
    case 0x1F7: return 0x1BF;
    case 0x220: return 0x19E;
    default: return c;
    }
}

// The simple lower-case mapping of the letters IsLetterOrDigit keeps.
char32_t LowerCase(char32_t c) {
    if (c >= 'A' && c <= 'Z') {
        return c + 0x20;
    }
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
        return c + 0x20;
    }
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130) {
            return 'i';
        }
        if (c == 0x178) {
            return 0xFF;
        }
        // The pairing changes parity within this block: 0x100 goes to 0x101, but 0x139 goes to
        // 0x13A. 0x138, 0x149 and 0x17F are small letters already and fall through unchanged.
        const bool evenUpper = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (evenUpper && c % 2 == 0) {
            return c + 1;
        }
        if (oddUpper && c % 2 == 1) {
            return c + 1;
        }
        return c;
    }
    if (c >= 0x180 && c <= 0x24F) {
        return LatinExtendedBLower(c);
    }
    // Capital alpha 0x391 becomes 0x3B1, so Ha written with a capital Greek letter meets the same
    // prefix as the usual spelling. The gap at 0x3A2 is unassigned.
    if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB)) {
        return c + 0x20;
    }
    switch (c) {
    case 0x386: return 0x3AC;
    case 0x388: return 0x3AD;
    case 0x389: return 0x3AE;
    case 0x38A: return 0x3AF;
    case 0x38C: return 0x3CC;
    case 0x38E: return 0x3CD;
    case 0x38F: return 0x3CE;
    default: return c;
    }
}

// There is no four-byte form, so code points must stay below 0x10000. Compact keeps to that: what
// IsLetterOrDigit lets through ends at 0x3FF.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The ASCII lower-cased name cut at every character outside a-z and 0-9, empty pieces dropped.
std::vector<std::string> AsciiTokens(std::string_view name) {
    std::vector<std::string> tokens;
    std::string current;
    for (const char raw : name) {
        const char c = (raw >= 'A' && raw <= 'Z') ? static_cast<char>(raw + 0x20) : raw;
        if ((c >= 'a' && c <= 'z') || IsAsciiDigit(c)) {
            current.push_back(c);
        } else if (!current.empty()) {
            tokens.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is emptied before the next token
            // is gathered.
            current.clear();
        }
    }
    if (!current.empty()) {
        tokens.push_back(std::move(current));
    }
    return tokens;
}

// Takes the first of the alternatives that `text` starts with at `at`, longest alternatives listed first where
// one is the prefix of another, and moves `at` past it.
template <std::size_t N>
bool TakeOneOf(std::string_view text, std::size_t& at, const std::array<std::string_view, N>& alternatives) {
    for (const std::string_view alternative : alternatives) {
        if (text.substr(at).starts_with(alternative)) {
            at += alternative.size();
            return true;
        }
    }
    return false;
}

// "^(sii|s2|so)(oiii|o3)": anchored at the start only.
bool StartsSiiOiii(std::string_view name) {
    // Whatever follows the oxygen part is ignored, so "siioiiiultra" counts as well.
    constexpr std::array<std::string_view, 3> lines{"sii", "s2", "so"};
    constexpr std::array<std::string_view, 2> oxygen{"oiii", "o3"};
    for (const std::string_view line : lines) {
        if (!name.starts_with(line)) {
            continue;
        }
        std::size_t at = line.size();
        if (TakeOneOf(name, at, oxygen)) {
            return true;
        }
    }
    return false;
}

// "^(ha|halpha|h)(oiii|o3|o)\d*(nm)?$", every alternative tried as the pattern's backtracking would.
bool IsHaOiiiPattern(std::string_view name) {
    // The loop goes on after a partial fit. "halphaoiii" starts with "ha", but "lphaoiii" is no
    // oxygen name, so "halpha" gets its turn and fits.
    constexpr std::array<std::string_view, 3> lines{"ha", "halpha", "h"};
    constexpr std::array<std::string_view, 3> oxygen{"oiii", "o3", "o"};
    for (const std::string_view line : lines) {
        if (!name.starts_with(line)) {
            continue;
        }
        for (const std::string_view oiii : oxygen) {
            if (!name.substr(line.size()).starts_with(oiii)) {
                continue;
            }
            std::string_view rest = name.substr(line.size() + oiii.size());
            while (!rest.empty() && IsAsciiDigit(rest.front())) {
                rest.remove_prefix(1);
            }
            if (rest.empty() || rest == "nm") {
                return true;
            }
        }
    }
    return false;
}

int KindOfCompact(std::string_view compact) {
    // Whole-name matches only. The two tables share no entry; a name put in both would count as
    // SII with OIII.
    if (IsIn(SiiOiiiNames, compact)) {
        return FilterRole::SiiOiii;
    }
    if (IsIn(HaOiiiNames, compact)) {
        return FilterRole::HaOiii;
    }
    return FilterRole::NotDualBand;
}

} // namespace

// Expects lower-case text: "7nm" and "6.5nm" pass, "7NM", ".5" and "7." do not.
bool FilterRole::IsNumberToken(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsAsciiDigit(text[i])) {
        ++i;
    }
    if (i == 0) {
        return false;
    }
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = ++i;
        while (i < text.size() && IsAsciiDigit(text[i])) {
            ++i;
        }
        if (i == fraction) {
            return false;
        }
    }
    const std::string_view unit = text.substr(i);
    return unit.empty() || unit == "nm" || unit == "a";
}

std::string FilterRole::Compact(std::string_view name) {
    std::string compact;
    // The loop has no increment of its own; NextCodePoint moves i.
    for (std::size_t i = 0; i < name.size();) {
        const char32_t c = NextCodePoint(name, i);
        if (IsLetterOrDigit(c)) {
            AppendUtf8(compact, LowerCase(c));
        }
    }
    return compact;
}

std::optional<char> FilterRole::Of(std::optional<std::string_view> name) {
    if (IsBlank(name)) {
        return std::nullopt;
    }
    const std::string compact = Compact(*name);
    if (compact.empty()) {
        return std::nullopt;
    }
    for (const auto& [entry, role] : ExactNames) {
        if (entry == compact) {
            return role;
        }
    }
    // The remainder must be empty or a bandwidth. "OIII 6.5nm" compacts to "oiii65nm" and leaves
    // "65nm", which gives 'O'; "haoiii" leaves "oiii" and gets no mono role.
    for (const auto& [prefix, role] : LinePrefixes) {
        if (!std::string_view(compact).starts_with(prefix)) {
            continue;
        }
        const std::string_view rest = std::string_view(compact).substr(prefix.size());
        if (rest.empty() || IsNumberToken(rest)) {
            return role;
        }
    }
    return std::nullopt;
}

std::optional<char> FilterRole::Of(std::optional<std::string_view> name, bool colourCamera) {
    // Broadband names such as "Red" are not dual-band even with the flag set, so they keep their
    // role on a colour camera.
    if (colourCamera && DualBandOf(name, true) != NotDualBand) {
        return std::nullopt;
    }
    return Of(name);
}

int FilterRole::DualBandOf(std::optional<std::string_view> name) {
    if (IsBlank(name)) {
        return NotDualBand;
    }
    const std::vector<std::string> tokens = AsciiTokens(*name);
    std::string full;
    std::string numberFree;
    // For "Optolong L-eXtreme 7nm" the full text is "optolonglextreme7nm" and the number-free one
    // "optolonglextreme", which the maker step cuts to "lextreme".
    for (const std::string& token : tokens) {
        full += token;
        if (!IsNumberToken(token)) {
            numberFree += token;
        }
    }
    for (const std::string_view maker : MakerPrefixes) {
        // A name that is nothing but a maker is left whole, and at most one maker is removed.
        if (numberFree.starts_with(maker) && maker.size() < numberFree.size()) {
            numberFree.erase(0, maker.size());
            break;
        }
    }
    // The full text is the second chance for names whose digit was split off: "D 1" is "d" without
    // numbers, but "d1" in full.
    for (const std::string& candidate : {numberFree, full}) {
        if (const int kind = KindOfCompact(candidate); kind != NotDualBand) {
            return kind;
        }
    }
    if (StartsSiiOiii(numberFree)) {
        return SiiOiii;
    }
    // The pattern's "nm" ending serves a unit written apart: "Ha OIII 7 nm" loses the token "7"
    // and becomes "haoiiinm".
    if (IsHaOiiiPattern(numberFree)) {
        return HaOiii;
    }
    return NotDualBand;
}

int FilterRole::DualBandOf(std::optional<std::string_view> name, bool colourCamera) {
    const int kind = DualBandOf(name);
    if (kind != NotDualBand || !colourCamera) {
        return kind;
    }
    // A blank stands for "no role" and lands in the default branch together with L, R, G and B.
    switch (Of(name).value_or(' ')) {
    case 'H':
    case 'O': return HaOiii;
    case 'S': return SiiOiii;
    default: return NotDualBand;
    }
}

} // namespace halvorn
