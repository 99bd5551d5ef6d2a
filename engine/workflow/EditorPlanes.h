#pragma once

#include "pictures/FitsImage.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

// A stack or picture file read back as the linear planes the editor opens: one plane (mono) or three (red, green,
// blue), each Width x Height samples stored bottom row first, with the sky of every plane put back where a sample
// was zero or not finite, and the colour planes balanced by the gains the stacker wrote into the header.
struct BalancedPlanes {
    std::vector<std::vector<float>> Planes{};
    int Width = 0;               // pixels
    int Height = 0;              // pixels
    std::vector<double> Sky{};   // each plane's sky level before balancing, in the file's units
    std::vector<double> Gains{}; // each plane's gain as used (1 for a mono plane)
    bool Debayered = false;      // the planes were demosaiced from a raw colour mosaic

    bool operator==(const BalancedPlanes&) const = default;
    std::string ToString() const;
};

// A stack or picture file read, with what balancing its planes takes, before they are balanced.
struct StackRead {
    FitsImage Image{};                           // as read; its planes go to the balanced ones
    std::vector<std::vector<float>> Demosaiced{}; // a raw colour mosaic's planes, demosaiced; else empty
    int Width = 0;                               // pixels
    int Height = 0;                              // pixels
    std::vector<double> Sky{};                   // each plane's sky level, in the file's units
    std::vector<double> Gains{};                 // each plane's gain (1 for a mono plane)

    // The planes as read: the demosaiced ones, the colour planes, else the one data plane.
    std::vector<std::span<const float>> Planes() const;
};

// The size and plane count of a stack as ReadStack gives it.
struct StackShape {
    int Width = 0;  // pixels
    int Height = 0; // pixels
    int Planes = 0; // 1 or 3

    bool operator==(const StackShape&) const = default;
    std::string ToString() const;
};

// A stack's balanced planes binned as the editor bins its previews, with the peak luminance of the full balanced
// planes: what the editor shows before the full planes are balanced.
struct BalancedPreview {
    std::vector<std::vector<float>> Planes{}; // rows top-down
    int Width = 0;                            // preview pixels
    int Height = 0;                           // preview pixels
    double Peak = 0;
};

// A picture with the separate stars file found beside it, when one fits.
struct PictureWithStars {
    BalancedPlanes Picture{};
    std::optional<BalancedPlanes> Stars{}; // the companion's planes as read (no balancing), when it fits
    std::string StarsLabel{};              // the companion's file name; empty without one
    std::optional<std::filesystem::path> StarsPath{};

    std::string ToString() const;
};

// Reading files back for the editor; no state, callable from any thread.
class EditorPlanes {
public:
    // Every value counted into a sky level is at most this many samples apart, so a large plane costs a bounded
    // sort.
    static constexpr std::size_t SkySampleTarget = 200000;

    // The sky level of a plane: the upper middle of a regular sample of its non-zero finite values; 0 when none.
    static double SkyOf(std::span<const float> plane);

    // The file's planes balanced: a raw colour mosaic with a Bayer pattern is demosaiced bilinearly at full size
    // first; every zero or non-finite sample becomes its plane's sky; with three planes every value v of plane c
    // becomes (v - sky(c)) x gain(c) + sky(green), gains from XKGAINR, XKGAING, XKGAINB (missing, unreadable or not
    // above zero: 1). Throws the readers' errors unchanged.
    static BalancedPlanes BalancedStackPlanes(const std::filesystem::path& path);
    // The two halves of BalancedStackPlanes: the file read (and demosaiced), its sky levels and gains found; then
    // its planes balanced.
    static StackRead ReadStack(const std::filesystem::path& path);
    static BalancedPlanes Balanced(StackRead read);
    // The read planes, balanced as Balanced would balance them, binned to the preview grid of that size
    // (EditLayer's, picture layer rules), and the peak luminance of the balanced full planes; equal to binning the
    // balanced planes, without making them.
    static BalancedPreview PreviewOf(const StackRead& read, int previewSize);
    // The shape ReadStack gives the file of that header, where the header settles it: a picture of one or three
    // planes that is no raw colour mosaic (a mosaic is demosaiced to a size of its own). None otherwise.
    static std::optional<StackShape> ShapeOf(const FitsImage& header);
    static StackShape ShapeOf(const StackRead& read);

    // The name of the stars file that belongs beside a picture: "<stem less _starless>_stars" or "<stem>_stars"
    // with the picture's extension; none for a file that is itself a stars file ("_stars").
    static std::optional<std::filesystem::path> CompanionStarsPath(const std::filesystem::path& path);

    // The picture balanced, and its companion stars file when one is there, reads and has the picture's size and
    // plane count; a companion that is missing, unreadable or of another shape is left out without a word.
    static PictureWithStars ReadFileWithCompanionStars(const std::filesystem::path& path);
};

} // namespace halvorn
