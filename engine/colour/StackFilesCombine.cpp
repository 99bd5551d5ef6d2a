/*
 * Brings one stack file per palette role onto the pixel grid of the anchor file and hands the
 * planes to the colour combination. The anchor is read first, because its size, stars and header
 * set the frame for the rest. Each other file is then read, its stars are matched to the anchor's,
 * and its plane is either used as it is or resampled. The planes are passed on as views, so the
 * images and buffers behind them have to live until the combination returns. Notes on what was
 * moved are gathered on the way and joined at the end.
 */
#include "colour/StackFiles.h"

#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "common/StopBoundContext.h"
#include "measure/FrameAnalyzer.h"
#include "pictures/FitsReader.h"
#include "registration/StarRegistration.h"
#include "stacking/Resampler.h"
#include "stacking/StackAlign.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace halvorn {

namespace {

// Bounds for the scale between a file and the anchor: at most 2 percent smaller or larger.
constexpr double SmallestScale = 0.98;
constexpr double LargestScale = 1.02;
constexpr int MinimumMatches = 12;
constexpr double FirstTolerancePx = 2;

// A missing and a blank OBJECT both give an empty string, which Combine takes as the sign to ask
// the next file.
std::string ObjectOf(const FitsImage& image) {
    const std::optional<std::string> value = image.Get({"OBJECT"});
    if (!value) {
        return "";
    }
    const std::size_t first = value->find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return "";
    }
    return value->substr(first, value->find_last_not_of(" \t\r\n") - first + 1);
}

void Report(const StatusReceiver& status, const std::string& text) {
    if (status) {
        status(text);
    }
}

// The file's plane drawn onto the anchor's grid; its zeros (no data) spread as NaN instead of darkening the kernel.
std::vector<float> ResampleOnto(const FitsImage& image, const SimilarityTransform& toAnchor, int width, int height,
                                std::stop_token stop) {
    // Works on a copy, so the zeros are replaced without changing the caller's image.
    std::vector<float> source(image.Data.begin(), image.Data.end());
    for (float& value : source) {
        if (value == 0) {
            value = std::numeric_limits<float>::quiet_NaN();
        }
    }
    const Resampler::Source from{.Samples = source,
                                 .Width = image.Width,
                                 .Height = image.Height,
                                 .Map = Resampler::SourceOf(toAnchor, 0, 0),
                                 .Undershoot = Resampler::NoUndershootGuard};
    std::vector<float> plane(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Each row is given its own start in the plane: at a width of 100, row 3 begins at index 300.
    ForRowsUntilStopped(height, stop, [&](int y) {
        Resampler::Row(from, y, 0, width, plane, static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
    });
    return plane;
}

} // namespace

StackFilesResult StackFiles::Combine(ColourPalette palette, const std::map<char, std::filesystem::path>& files,
                                     const StatusReceiver& status, std::stop_token stop) const {
    const std::string roles = Palettes::Roles(palette);
    // All roles are checked before the first file is read, so a missing one fails at once and not
    // after minutes of work.
    for (const char role : roles) {
        if (!files.contains(role)) {
            throw InvalidOperation(fmt::format("{} needs a {} stack.", Palettes::Name(palette), RoleName(role)));
        }
    }
    const char anchorRole = Palettes::AnchorRole(palette);
    const std::string anchorWord = RoleName(anchorRole);
    Report(status, fmt::format("Reading the {} stack\u2026", anchorWord));
    const FitsImage anchor = FitsReader::Read(files.at(anchorRole));
    const int width = anchor.Width;
    const int height = anchor.Height;
    std::string target = ObjectOf(anchor);
    ThrowIfStopped(stop);
    Report(status, fmt::format("Finding the stars of the {} stack\u2026", anchorWord));
    const std::vector<Star> anchorStars = FrameAnalyzer::Analyze(anchor, files.at(anchorRole)).Stars;

    // Holds the resampled planes that the spans in planes point to. A map does not move its
    // elements when others are added, so those spans stay valid.
    std::map<char, std::vector<float>> owned;
    ColourCombine::Planes planes{{anchorRole, std::span<const float>(anchor.Data.data(), anchor.Data.size())}};
    std::vector<FitsImage> kept;
    // Reserved up front so that adding an image never moves the earlier ones, whose data the spans
    // already point to.
    kept.reserve(roles.size());
    std::vector<std::string> notes;
    // Built once from the anchor's stars and used again for each of the other files.
    StarRegistration registration(anchorStars, StarRegistration::StandardQuadStars,
                                  StarRegistration::StandardMaxStars);
    for (const char role : roles) {
        if (role == anchorRole) {
            continue;
        }
        // Reading, star finding and matching are not given the stop token, so a request to stop is
        // noticed here, before the next file begins.
        ThrowIfStopped(stop);
        const std::string word = RoleName(role);
        const std::filesystem::path& path = files.at(role);
        Report(status, fmt::format("Lining up the {} stack\u2026", word));
        FitsImage image = FitsReader::Read(path);
        // When the anchor names no target, the first of the other files that does supplies it, in
        // the order of the palette's roles.
        if (target.empty()) {
            target = ObjectOf(image);
        }
        const std::vector<Star> stars = FrameAnalyzer::Analyze(image, path).Stars;
        const std::optional<RegistrationResult> lined =
            registration.Register(stars, SmallestScale, LargestScale, MinimumMatches, FirstTolerancePx);
        if (!lined) {
            throw InvalidOperation(fmt::format(
                "The {} stack ({}) could not be lined up with the {} stack: too few stars match.", word,
                path.filename().string(), anchorWord));
        }
        const bool sameSize = image.Width == width && image.Height == height;
        // Both tests are needed: with an identity transform but another size, the plane would not
        // have the anchor's length. A file used unchanged gets no note.
        if (sameSize && StackAlign::IsIdentity(lined->Transform)) {
            kept.push_back(std::move(image));
            // The span is taken from the stored image, because the local one has just been moved
            // from.
            planes[role] = std::span<const float>(kept.back().Data.data(), kept.back().Data.size());
            continue;
        }
        owned[role] = ResampleOnto(image, lined->Transform, width, height, stop);
        planes[role] = owned[role];
        const SimilarityTransform& t = lined->Transform;
        // The move is shown as a length without direction, so 3 and -4 read as 5 px. The angle
        // from atan2 is in radians and is turned into degrees.
        std::string note = fmt::format("{} moved {} px, turned {}\u00b0", role,
                                       m_culture.Format(std::hypot(t.Br, t.Bi), "0.#"),
                                       m_culture.Format(std::atan2(t.Ai, t.Ar) * 180 / std::numbers::pi, "0.##"));
        if (!sameSize) {
            note += fmt::format(" ({}\u00d7{} onto {}\u00d7{})", image.Width, image.Height, width, height);
        }
        notes.push_back(std::move(note));
    }
    ThrowIfStopped(stop);
    Report(status, fmt::format("Combining {}\u2026", Palettes::Name(palette)));
    // The anchor's header serves for the whole picture, since the planes all lie on its grid by
    // now. The same holds for the anchor's stars passed to the combination.
    const std::optional<PlateSolution> plate = PlateSolution::FromFitsHeader(anchor.Header, width, height);
    const SpccOptions options = SpccOptions::AutoDetect(&anchor.Header, false);
    ColourCombineResult combined = m_combine.Combine(palette, planes, width, height, anchorStars, plate, options, stop);
    if (!combined.Note.empty()) {
        // The combination's own note goes in front of the notes about moved files. It is copied,
        // as combined itself moves into the result below.
        notes.insert(notes.begin(), combined.Note);
    }
    std::string note;
    for (const std::string& part : notes) {
        note += (note.empty() ? "" : " \u00b7 ") + part;
    }
    return StackFilesResult{.Combined = std::move(combined),
                            .Width = width,
                            .Height = height,
                            .Target = std::move(target),
                            .Note = std::move(note),
                            .Plate = plate,
                            .AnchorStars = anchorStars};
}

} // namespace halvorn
