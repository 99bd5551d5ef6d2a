/*
 * Describes a stack file from its header and guesses which colour role it plays. The filter name
 * read from the header is tried first, and the pieces of the file name serve only when it gives no
 * role. Missing or blank header texts become empty strings, so callers need not tell the two
 * apart.
 */
#include "colour/StackFiles.h"

#include "colour/FilterRole.h"
#include "pictures/FitsReader.h"

#include <fmt/format.h>

#include <initializer_list>
#include <vector>

namespace halvorn {

namespace {

// Blank text is answered early because the substr below needs a real start position.
std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return "";
    }
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The order of the keywords is their priority, and a blank value does not end the search: with
// FILTER blank and FILTER1 set to Ha the result is Ha.
std::string FirstValue(const FitsImage& image, std::initializer_list<std::string_view> keywords) {
    for (const std::string_view keyword : keywords) {
        if (const std::optional<std::string> value = image.Get({keyword})) {
            if (std::string trimmed = Trimmed(*value); !trimmed.empty()) {
                return trimmed;
            }
        }
    }
    return "";
}

bool IsPieceBreak(char c) {
    return c == '-' || c == '_' || c == ' ' || c == '.' || c == '(' || c == ')' || c == '[' || c == ']';
}

} // namespace

std::string StackFile::ToString() const {
    return fmt::format("StackFile {{ Path = {}, Role = {}, Filter = {}, Target = {}, Width = {}, Height = {}, "
                       "IsColour = {}, DateObs = {} }}",
                       Path, Role ? std::string(1, *Role) : "none", Filter, Target, Width, Height, IsColour, DateObs);
}

// AnchorStars is left out and the plate is cut down to one word, so two results with the same text
// can still differ under operator==.
std::string StackFilesResult::ToString() const {
    return fmt::format("StackFilesResult {{ Combined = {}, Width = {}, Height = {}, Target = {}, Note = {}, Plate = {} }}",
                       Combined.ToString(), Width, Height, Target, Note, Plate ? "solved" : "none");
}

std::string StackFiles::RoleName(char role) {
    switch (role) {
    case 'L': return "luminance";
    case 'R': return "red";
    case 'G': return "green";
    case 'B': return "blue";
    case 'H': return "Ha";
    case 'O': return "OIII";
    case 'S': return "SII";
    default: return std::string(1, role);
    }
}

std::optional<char> StackFiles::RoleOf(std::string_view filter, const std::filesystem::path& path) {
    if (const std::optional<char> role = FilterRole::Of(filter)) {
        return role;
    }
    // The stem loses only the last extension, but a dot also cuts pieces, so an inner extension
    // becomes a piece of its own.
    const std::string stem = path.stem().string();
    std::vector<std::string> pieces;
    std::string current;
    for (const char c : stem) {
        if (IsPieceBreak(c)) {
            if (!current.empty()) {
                pieces.push_back(std::move(current));
                // A moved-from string has no known content, so it is cleared before the next piece
                // is gathered.
                current.clear();
            }
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) {
        pieces.push_back(std::move(current));
    }
    // Searched from the end: M31-Ha_stack.fits gives the pieces M31, Ha and stack, which are tried
    // as stack, Ha, M31, and the first with a role wins.
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        if (const std::optional<char> role = FilterRole::Of(*piece)) {
            return role;
        }
    }
    return std::nullopt;
}

StackFile StackFiles::Describe(const std::filesystem::path& path) {
    const FitsImage image = FitsReader::ReadHeaderOnly(path);
    const std::string filter = FirstValue(image, {"FILTER", "FILTER1", "FILT-1"});
    const std::optional<std::string> planes = image.Get({"NAXIS3"});
    return StackFile{.Path = path.string(),
                     .Role = RoleOf(filter, path),
                     .Filter = filter,
                     .Target = FirstValue(image, {"OBJECT"}),
                     .Width = image.Width,
                     .Height = image.Height,
                     .IsColour = planes && Trimmed(*planes) == "3",
                     .DateObs = FirstValue(image, {"DATE-OBS"})};
}

} // namespace halvorn
