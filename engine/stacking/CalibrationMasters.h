#pragma once

#include "common/NumberCulture.h"
#include "pictures/FitsImage.h"
#include "pictures/FloatBuffer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

// The units a frame's samples are in: camera counts (ADU), or floats normalised to 0 ... 1 (1 standing for 65535).
enum class SampleRange {
    Adu,
    Unit,
};

// Dark, bias, flat and dark-flat masters loaded for a set of lights, ready to calibrate each light:
// (light - Dark) / Flat, then the dark's hot pixels replaced from their neighbours. Built once by Load and then
// only read, so one set may calibrate several frames at once. Notes say in plain words what was done.
//
// Masters are brought to the lights' units first: a float master in 0 ... 1 is multiplied by 65535 for lights in
// ADU, a master in ADU by 1/65535 for lights in 0 ... 1; masters in the lights' units stay as they are.
struct CalibrationMasters {
    // One master as read: its pixels (the raw mosaic of a colour frame), size, and the picture for its header.
    struct Raw {
        std::shared_ptr<const FloatBuffer> Data{};
        int Width = 0;
        int Height = 0;
        bool Mosaic = false; // a raw colour mosaic
        std::shared_ptr<const FitsImage> Image{};

        // Data and Image compare as the same objects.
        bool operator==(const Raw&) const = default;
        std::string ToString() const;
    };

    std::shared_ptr<const FloatBuffer> Dark{}; // subtracted from every light, lights' units; or null
    std::shared_ptr<const FloatBuffer> Flat{}; // every light is divided by it (>= 0.25 but NaN); or null
    std::shared_ptr<const std::vector<std::uint8_t>> Defects{}; // 1 for a hot pixel of the dark; null for none
    std::vector<std::string> Notes{};                           // in the order they were made
    int Width = 0;                                              // of the masters; 0 when there are none
    int Height = 0;
    bool Mosaic = false; // the masters are raw colour mosaics
    bool HasDark = false;
    bool HasBias = false;
    bool HasDarkFlat = false;
    bool BiasUsed = false;     // the bias scaled the dark, was subtracted from the lights or from the flat
    bool DarkFlatUsed = false; // the dark flat scaled the dark, was subtracted from the lights or from the flat

    // Loads the masters given (any may be absent) for lights of the given exposure and units. Numbers in the
    // notes are written in `culture`. Throws InvalidDataException for masters that do not fit together or a flat
    // without signal, and for a master the picture reader refuses, naming its kind and file ("The flat master ...
    // could not be read: Truncated FITS header"); a file system error passes through as the reader gave it.
    static CalibrationMasters
    Load(const std::optional<std::filesystem::path>& dark, const std::optional<std::filesystem::path>& bias,
         const std::optional<std::filesystem::path>& flat, std::optional<double> lightExposureSec,
         const std::optional<std::filesystem::path>& darkFlat, SampleRange lights = SampleRange::Adu,
         const NumberCulture& culture = NumberCulture::Invariant());

    // Reads one master (not pooled).
    static Raw Open(const std::filesystem::path& path);

    // The units of a light frame: float samples whose central median is at most 1.5 are in 0 ... 1.
    static SampleRange RangeOf(const FitsImage& light);
    // The units of a master: a float master is in 0 ... 1 only when its central median is at most 1.5 and no
    // sample exceeds 1.5 (a bias-subtracted dark in ADU has a small median but bright hot pixels).
    static SampleRange RangeOf(const Raw& master);
    // The factor that brings a master to the lights' units: 65535, 1/65535 or 1.
    static double ToAduScale(const Raw& master, SampleRange lights);
    // A new array of pixel x factor.
    static FloatBuffer Scaled(std::span<const float> pixels, double factor);

    // The upper-middle median of every 4th pixel of every 4th row of the central half in each direction, NaN
    // skipped; 0 when nothing is sampled.
    static double CentralMedian(std::span<const float> pixels, int width, int height);
    // One median (CentralMedian) for a mono master; for a mosaic, one per colour position (2 x row parity +
    // column parity) over a sparse central grid of whole cells.
    static std::vector<double> PositionMedians(std::span<const float> pixels, int width, int height, bool mosaic);
    // The dark's hot pixels (DarkDefects' rule, shared with the GPU library). Adds a note with their count; null
    // when there are none.
    static std::shared_ptr<const std::vector<std::uint8_t>> FindDefects(std::span<const float> dark, int width,
                                                                        int height, double sigmaFloor,
                                                                        std::vector<std::string>& notes,
                                                                        const NumberCulture& culture);

    // Calibrates a frame of width x height in place. A frame of another size than the masters fails with
    // InvalidDataException; masters of 0 x 0 take any frame and change nothing.
    void Apply(std::span<float> frame, int width, int height) const;
    // The checks Apply makes of a frame before it changes anything: the masters' size, and enough samples.
    void CheckFrame(std::span<const float> frame, int width, int height) const;
    // Rows firstRow ... endRow - 1 of a frame (checked by CheckFrame) calibrated into their places in `out`, which
    // holds the frame's rows from outTop on (outTop <= firstRow), the frame left as it is. The dark's hot pixels are
    // filled in the rows whose neighbours `step` rows away (2 on a mosaic, else 1) lie in `out` or beyond the frame,
    // the rows of `out` before firstRow taken as calibrated already: the rows from firstRow - step up to endRow - step
    // (or to the frame's end when endRow is it), none within `step` rows of an outTop that is not the frame's top.
    // The rows of `out` are so calibrated in one call or in several, one after another, alike; the filled rows hold
    // what Apply leaves in them, and a caller working in bands of rows keeps a margin of `step` rows around each.
    void CalibrateRows(std::span<const float> frame, int width, int height, int outTop, int firstRow, int endRow,
                       std::span<float> out) const;
    // The rows next to an inner edge of CalibrateRows' `out` whose hot pixels it leaves: 0 without a dark's.
    int UnfilledRows() const;
};

} // namespace halvorn
