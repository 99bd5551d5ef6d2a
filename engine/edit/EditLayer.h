#pragma once

#include "edit/AutoCropBounds.h"
#include "edit/PictureTurn.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

// One layer of an edited picture (the picture layer of linear sky data, or a stars layer): one (mono) or three
// (red, green, blue) full-resolution float planes of one size, stored bottom-up as FITS stores them, a binned
// top-down copy for fast previews, the peak luminance and the sky baseline the stretch fit keeps. The geometric
// operations (turns, rotation, crops, Lanczos-3 sampling, auto-crop) return new layers and never change this one.
//
// What counts as data: in a picture layer 0 means "no data" (outside the stack's coverage) and negative values are
// data; in a stars layer 0 is data (the empty background) and negative values are not.
//
// The full planes live in a PlaneSet that layers may share (a stars view of a picture's pixels shares them). The
// set carries the one flag that says its planes were corrected in place (sky colour neutralised, star pedestals
// removed), so the correction runs once for every layer that shares them. Each layer has an identity number that is
// never reused, which caches key on.
class EditLayer {
public:
    using PlaneList = std::vector<std::vector<float>>;

    // Full-resolution planes shared by the layers made over them, with their in-place correction flag.
    struct PlaneSet {
        explicit PlaneSet(PlaneList planes) : Planes(std::move(planes)) {}
        PlaneList Planes;
        // 0 until the planes were corrected in place; set with one atomic exchange, so a correction runs once.
        std::atomic<int> Corrected{0};
    };

    // Planes made by a transform, with their size.
    struct Transformed {
        PlaneList Planes;
        int Width = 0;
        int Height = 0;
    };

    // The inputs of the sky fit that a layer keeps so that its stretch stays put (the first sample entry is the
    // white peak). Equality compares the sample by identity and the three values with NaN equal to NaN.
    struct SkyStretchBaseline {
        std::shared_ptr<const std::vector<float>> Sample;
        double SkyMed = 0;       // sky floor, data units
        double SkySig = 0;       // sky noise, data units
        double ChannelScale = 1; // black-clip scale of the noisiest colour channel; 1 for mono

        bool operator==(const SkyStretchBaseline& other) const;
        std::string ToString() const;
    };

    // Takes the planes over (pass a copy of planes still needed elsewhere: the fits may correct them in place),
    // bins them for previews about previewSize pixels across and measures the peak. Throws std::invalid_argument
    // for a plane count other than 1 or 3, a size below one pixel, or a plane of another size.
    EditLayer(PlaneList planes, int width, int height, int previewSize, bool isStars);

    // A layer over planes that other layers share, with the same checks.
    EditLayer(std::shared_ptr<PlaneSet> planes, int width, int height, int previewSize, bool isStars);

    // A deep copy that owns new planes; it keeps the source's sky baseline and correction flag.
    EditLayer(const EditLayer& other);
    // A move hands over the planes and the identity as they are.
    EditLayer(EditLayer&& other) noexcept = default;
    EditLayer& operator=(const EditLayer&) = delete;

    // Takes the other layer's sky baseline (also when it has none) and, when its planes were corrected, marks this
    // layer's planes corrected too.
    EditLayer& PreserveSkyFrom(const EditLayer& other);

    // Re-bins the preview pixels that cover a full-resolution rectangle (stored rows, inclusive) after the full
    // planes were painted on.
    void Rebin(int x0, int y0, int x1, int y1);

    // A stars layer over the same full planes (and so the same correction flag) with its own preview planes binned
    // on the given grid; no sky baseline.
    static EditLayer WithStarsBinning(const EditLayer& layer, int bin, int previewWidth, int previewHeight);

    // This layer at its preview size: copies of its preview planes (stored bottom-up) as the full planes, one
    // pixel a preview pixel, with this layer's peak and kind, so that it renders as this layer's preview does. It
    // stands in for this layer while the editor is still making that one ready; no sky baseline, not corrected.
    EditLayer AtPreviewSize() const;
    // The same stand-in made from preview planes (rows top-down, as PreviewPlanes gives them) and the peak of the
    // full planes they were binned from, before that layer exists. Throws as the constructors do.
    static EditLayer AtPreviewSize(PlaneList previewPlanes, int previewWidth, int previewHeight, double peak,
                                   bool isStars);
    // The bin of the preview grid of a picture of this width (the preview is width / bin by height / bin).
    static int PreviewBin(int width, int previewSize);

    // 0.2126 R + 0.7152 G + 0.0722 B in single precision, or the single plane's value. Defined here so that the
    // per-pixel loops of the fits inline it rather than calling across files.
    static float Luminance(const PlaneList& planes, std::int64_t index) {
        if (planes.size() == 3) {
            return 0.2126f * planes[0][index] + 0.7152f * planes[1][index] + 0.0722f * planes[2][index];
        }
        return planes[0][index];
    }

    EditLayer Oriented(PictureTurn turn, int previewSize) const;
    static Transformed OrientPlanes(const PlaneList& planes, int width, int height, PictureTurn turn);

    // Turns the picture by angleDeg clockwise as shown; the uncovered corners are 0.
    EditLayer Rotated(double angleDeg, int previewSize) const;
    static Transformed RotatePlanes(const PlaneList& planes, int width, int height, double angleDeg, bool isStars);

    // The rectangle of width x height centred at (centreX, centreY) (continuous top-down coordinates, pixel k
    // spanning k..k+1), turned clockwise by angleDeg over the picture, straightened.
    EditLayer Crop(double centreX, double centreY, int width, int height, double angleDeg, int previewSize) const;

    // An axis-aligned crop, x and y the top-left corner from the top; the origin and size are clamped into the
    // picture, at least 16 x 16. Throws std::invalid_argument when the picture is smaller than that.
    static Transformed CropPlanes(const PlaneList& planes, int width, int height, int x, int y, int cropWidth,
                                  int cropHeight);
    // A rotated crop (as Crop); parts outside the picture take the nearest edge. Throws std::invalid_argument when
    // the crop would exceed the largest picture.
    static Transformed CropPlanes(const PlaneList& planes, int width, int height, double centreX, double centreY,
                                  int cropWidth, int cropHeight, double angleDeg, bool isStars);

    // The plane's value at (x, y) in stored coordinates by Lanczos-3 that never rings darker than the bilinear
    // neighbours (bilinear near the edges). Throws std::out_of_range for a plane without pixels.
    static float SampleLanczos3(std::span<const float> plane, int width, int height, double x, double y, bool isStars);

    // The part of a stacked picture that every frame covered (dark or empty border rows and columns left out).
    AutoCropBounds FindAutoCropBounds() const;
    static AutoCropBounds FindAutoCropBounds(const PlaneList& planes, int width, int height);

    // The largest finite luminance, at least 0.
    static double PeakOf(const PlaneList& planes, int width, int height);
    static PlaneList Bin(const PlaneList& planes, int width, int height, int bin, int previewWidth, int previewHeight,
                         bool isStars);
    // The mean of the counted samples of one preview block (0 when none counts).
    static float BinOne(std::span<const float> plane, int width, int height, int bin, int previewX, int previewY,
                        bool isStars);
    // One preview row of every plane, binned as Bin bins it from the `bin` stored rows topRow, topRow - 1, ...,
    // into into[p] (previewWidth values each); gives the largest finite luminance of those rows, or peak when it
    // is larger.
    static double BinPreviewRow(const PlaneList& planes, int width, int topRow, int bin, int previewWidth, bool isStars,
                                std::span<float* const> into, double peak);

    const PlaneList& Planes() const { return m_planes->Planes; }
    const PlaneList& PreviewPlanes() const { return m_previewPlanes; }
    // For corrections in place: the full planes (shared with every layer over them) and this layer's previews.
    PlaneList& MutablePlanes() { return m_planes->Planes; }
    PlaneList& MutablePreviewPlanes() { return m_previewPlanes; }
    PlaneSet& SharedPlanes() const { return *m_planes; }
    bool SharesPlanesWith(const EditLayer& other) const { return m_planes == other.m_planes; }

    const std::optional<SkyStretchBaseline>& SkyBaseline() const { return m_skyBaseline; }
    void SetSkyBaseline(SkyStretchBaseline baseline) { m_skyBaseline = std::move(baseline); }
    bool SkyNeutralized() const { return m_planes->Corrected.load() != 0; }
    // Marks the planes corrected; true when this call did it (the caller then runs the correction).
    bool ClaimCorrection() { return m_planes->Corrected.exchange(1) == 0; }

    double Peak() const { return m_peak; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int PreviewWidth() const { return m_previewWidth; }
    int PreviewHeight() const { return m_previewHeight; }
    int Bin() const { return m_bin; }
    bool IsStars() const { return m_isStars; }
    int PlaneCount() const { return static_cast<int>(m_planes->Planes.size()); }
    // A number no other layer of this process has had.
    std::uint64_t Id() const { return m_id; }

private:
    struct Grid {
        int Bin = 1;
        int PreviewWidth = 0;
        int PreviewHeight = 0;
    };
    EditLayer(std::shared_ptr<PlaneSet> planes, int width, int height, Grid grid, bool isStars, double peak);

    static std::uint64_t NextId();

    // Bins the preview planes and measures the peak (as Bin and PeakOf do) in one pass over the planes.
    void BinAndMeasure();
    // The largest finite luminance of stored rows firstRow..endRow - 1, starting from peak.
    static double RowsPeak(const PlaneList& planes, int width, int firstRow, int endRow, double peak);

    std::shared_ptr<PlaneSet> m_planes;
    PlaneList m_previewPlanes;
    std::optional<SkyStretchBaseline> m_skyBaseline;
    double m_peak = 0;
    int m_width = 0;
    int m_height = 0;
    int m_previewWidth = 0;
    int m_previewHeight = 0;
    int m_bin = 1;
    bool m_isStars = false;
    std::uint64_t m_id = 0;
};

} // namespace halvorn
