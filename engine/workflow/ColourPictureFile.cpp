/*
 * Builds the key, the file stem and the FITS file under which a colour picture is kept. StoreKey
 * and FileStem are pure text functions that treat the same target, palette and frame choice
 * differently: the key folds case, while the stem adds only a palette code and an ending to the
 * trimmed target. WriteFits gathers its own cards first, appends those of an optional reference
 * stack, then writes the linear planes to a part file. Trouble in reading the reference is
 * swallowed, whereas an error in writing reaches the caller.
 */
#include "workflow/ColourPictureFile.h"

#include "common/AsciiCase.h"
#include "common/FileNameText.h"
#include "common/PartFile.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"

#include <array>
#include <span>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace halvorn::ColourPictureFile {
namespace {

// Kept as a char and joined at run time: in a single literal "\x1fall" the escape would take the a
// as one more hex digit.
constexpr char Mark = '\x1f';

// The reference stack's cards a colour picture keeps: when and with what it was taken, and where it points.
constexpr std::array<std::string_view, 17> CopiedCards{"DATE-OBS", "INSTRUME", "TELESCOP", "FOCALLEN", "XPIXSZ",
                                                       "YPIXSZ",   "EXPTIME",  "CRVAL1",   "CRVAL2",   "CRPIX1",
                                                       "CRPIX2",   "CD1_1",    "CD1_2",    "CD2_1",    "CD2_2",
                                                       "CTYPE1",   "CTYPE2"};

// Returns a view into the caller's text, so it is good only as long as that text lives. "  M 31 "
// has its first kept character at 2 and its last at 5, giving 5 - 2 + 1 = 4 characters; inner
// blanks stay.
std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    // The second search cannot fail here, because the first has already found a character that is
    // not blank.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

void CopyReferenceCards(const std::filesystem::path& reference, FitsWriter::Cards& cards) {
    // The overload taking an error code reports a path that cannot be examined as absent instead
    // of throwing, so it is skipped like a missing file.
    std::error_code error;
    if (!std::filesystem::exists(reference, error)) {
        return;
    }
    try {
        const FitsImage header = FitsReader::ReadHeaderOnly(reference);
        for (const std::string_view keyword : CopiedCards) {
            // Missing and blank values are skipped, so the picture gets no empty card. The text is
            // copied into strings because the header it comes from goes at the end of the try
            // block, while the cards live on until the file is written.
            if (const auto value = header.Get({keyword}); value && !Trimmed(*value).empty()) {
                cards.emplace_back(std::string(keyword), std::string(Trimmed(*value)));
            }
        }
    } catch (const std::runtime_error&) {
        // An unreadable reference only costs the picture its copied cards.
    }
}

} // namespace

// Targets that differ only in ASCII case or outer blanks share one key. " ngc 7000 " with the HOO
// palette and good frames gives "color", U+001F, "NGC 7000|HOO (Ha + OIII)|good". A change to any
// piece of this text means that stacks stored under the old key are no longer found.
std::string StoreKey(std::string_view target, ColourPalette palette, bool allFrames) {
    std::string key = std::string("color") + Mark + ToAsciiUpper(Trimmed(target)) + "|" + Palettes::Name(palette) +
                      "|" + (allFrames ? "all" : "good");
    if (allFrames) {
        key += std::string(1, Mark) + "all";
    }
    return key;
}

std::string FileStem(std::string_view target, ColourPalette palette, bool allFrames) {
    // Both branches have to be views for the conditional to have one type. The name points into
    // target or a literal, so nothing dangles before the string is built.
    const std::string_view name = Trimmed(target).empty() ? std::string_view("color") : Trimmed(target);
    return FileNameText(std::string(name) + "_" + Palettes::Code(palette) + (allFrames ? "_all" : ""),
                        FileNameSpaces::Underscored);
}

void WriteFits(const ColourPicture& picture, const std::filesystem::path& path,
               const std::optional<std::filesystem::path>& referencePath) {
    FitsWriter::Cards cards{{"IMAGETYP", "Master Light"},
                            {"SOFTWARE", "Veldrin"},
                            {"OBJECT", picture.Target},
                            {"FILTER", Palettes::Name(picture.Palette)},
                            {"NCOMBINE", std::to_string(picture.Frames)},
                            {"COMMENT", Palettes::Name(picture.Palette) +
                                            ": linear red, green and blue, channels balanced to one sky level"}};
    if (referencePath) {
        CopyReferenceCards(*referencePath, cards);
    }
    // The spans borrow the picture's own sample buffers without copying them, so the picture must
    // stay unchanged until the write below has returned.
    std::vector<std::span<const float>> planes;
    for (const std::vector<float>& plane : picture.Linear) {
        planes.emplace_back(plane);
    }
    WriteThroughPart(path, [&](const std::filesystem::path& part) {
        FitsWriter::WritePlanes(part, planes, picture.Image.Width, picture.Image.Height, &cards);
    });
}

} // namespace halvorn::ColourPictureFile
