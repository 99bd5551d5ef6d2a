#pragma once

#include "measure/FieldShape.h"
#include "measure/Grid.h"
#include "measure/IssueClass.h"
#include "measure/Star.h"
#include "pictures/FitsHeader.h"
#include "sky/PlateSolution.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

struct TransparencyMemo;

// The one record that describes a frame everywhere: the facts of its header, every measurement of the analysis,
// the plate solution, the scoring network's output and the grading outcome. Each pass fills its own members; the
// defaults below hold until then. "Absent" is std::nullopt.
//
// The members are declared in the order of the stored JSON form (a file format: see ToJson), with the members
// that are not stored at their places among them. Pixel units are pixels of the measured plane (binned pixels
// when AnalysisBin is 2); measured values are rounded by their producers, not here.
//
// A record is filled on one thread and later read by several; StarSnr and the kept transparency may be asked from
// several threads at once.
class FrameResult {
public:
    std::string Path;                         // full path of the frame file
    int NStars = 0;                           // detected stars
    int UnsaturatedStars = 0;                 // detected stars that are not saturated
    double MedianFwhm = 0;                    // median region size Star::Fwhm, pixels (0.01)
    std::optional<double> PsfFwhm;            // median weighted FWHM Star::WFwhm, pixels (0.01); absent below 5 stars
    std::optional<double> MoffatFwhm;         // Moffat fit FWHM, pixels (0.001)
    std::optional<double> MoffatEccentricity; // Moffat fit eccentricity (0.001)
    int AnalysisBin = 1;                      // 2 when measured on the 2x2-binned plane of a Bayer frame, else 1
    bool Measured = false;                    // the full measurement ran (not only the header was read)
    double MedianHfr = 0;                     // median half-flux radius, pixels (0.01)
    double HfrStDev = 0;                      // 1.4826 x median absolute deviation of the half-flux radii (0.01)
    int HfrStars = 0;                         // stars with a half-flux radius
    double CoherentEllip = 0;                 // length of the mean weighted ellipticity vector (0.001)
    std::optional<double> PixelScale;         // arcseconds per measured pixel (0.0001)
    double TrailAngle = 0;                    // direction of the shared elongation, degrees in [0, 180) (0.1)
    std::optional<double> GhostStrength;      // brightness of a confirmed copy of every star, relative to the star
    int GhostDx = 0;                          // offset of that copy, pixels
    int GhostDy = 0;
    std::optional<double> SmearEllip; // elongation of the stars' faint light
    double SmearAngle = 0;            // its direction, degrees
    std::optional<double> SmearNoise; // noise of the smear measure
    std::optional<double> TailShift;  // size of a one-sided tail off the star's peak
    double TailDx = 0;                // the tail's direction components (0.01)
    double TailDy = 0;
    std::optional<double> StreakExcess; // excess light along a thin line through every bright star
    std::optional<double> StreakZ;      // its significance
    double StreakDx = 0;                // the streak's direction components
    double StreakDy = 0;
    int StreakLength = 0;                              // the streak's length, pixels
    std::optional<std::vector<double>> ShapeSignature; // shape signature of the stacked star profile
    std::optional<double> ShapeNoise;                  // noise of that signature
    std::optional<double> ShapeDeviation;              // departure from the session's signature
    std::optional<double> WingShare;                   // share of a star's light in its faint wings
    std::optional<double> WingRatio;                   // wing share against the session's stars of that size (0.01)
    std::optional<FieldShape> Field;                   // star size and shape over the field
    double WEllipMedian = 0;                           // median weighted ellipticity of the shape stars (0.001)
    std::optional<double> FieldRotation;               // mean tangential ellipticity of outer stars (0.001)
    int NShapeStars = 0;                               // stars kept by the weighted shape measurement (<= 300)
    double SkyLevel = 0;                               // median of the 256-pixel tile medians, data units (0.1)
    std::optional<double> Pedestal;                    // BLKLEVEL or PEDESTAL when present and not negative
    double SkyNoise = 0;                               // per-pixel noise from pixel differences, data units (0.01)
    std::optional<std::string> Error;                  // why reading or measuring the frame failed
    std::optional<std::string> Instrument;             // INSTRUME
    std::optional<std::string> Object;                 // OBJECT
    std::optional<std::string> Filter;                 // FILTER
    std::optional<std::string> ExpTime;                // EXPTIME or EXPOSURE, as the header writes it
    std::optional<std::string> DateObs;                // DATE-OBS or DATE-LOC, as the header writes it
    std::optional<std::string> PierSide;               // PIERSIDE
    std::optional<double> Altitude;                    // altitude of the target, degrees (0.1)
    std::optional<double> Airmass;                     // header value, or computed (0.001)
    std::optional<PlateSolution> Plate;                // where the frame points on the sky
    std::optional<std::string> PlateVersion;           // "r2 " and the star database version of the last solve
    std::optional<std::string> ImageType;              // IMAGETYP or FRAMETYP, else guessed from the names
    int Width = 0;                                     // size of the measured plane, pixels
    int Height = 0;
    std::optional<int> BitDepth;                     // BITPIX (8, 16, 32, -32, ...)
    FitsHeader Header = MakeCaseInsensitiveHeader(); // the picture's header; not stored in the JSON form
    std::string Verdict = "unknown";                 // "good", "bad" or "unknown"
    std::vector<std::string> Reasons;                // problems that reject the frame, in the order found
    IssueClass RejectedFor = IssueClass::None;       // kind of the first reason; not stored
    bool Unusable = false;                           // a reason marked the frame unusable; not stored
    std::int64_t FileSize = 0;                       // file length, bytes; not stored
    std::vector<std::string> Warnings;               // problems that do not reject it
    std::optional<double> FwhmRatio;                 // StarFwhm over the session's median (0.01)
    std::optional<double> HaloSpread;                // halo around bright stars, outer against inner ring
    std::optional<double> HaloRatio;                 // HaloSpread against the session's reference (0.01)
    std::optional<double> HaloGlow;                  // glow around bright stars
    std::optional<double> HaloGlowRatio;             // HaloGlow against the session's clearest frames (0.01)
    std::optional<double> RigFwhmRatio;              // zenith FWHM against the instrument's baseline (0.01)
    std::optional<double> StarRatio;                 // NStars over the session's median (0.01)
    std::optional<double> CloudGlow;                 // patchy sky brightening against the session's background
    std::optional<double> Transparency;              // median star flux over the session reference's
    std::optional<double> TransparencyLoss;          // starlight lost against the clear-sky model (0.001)
    std::optional<double> SkyRatio;                  // sky above the pedestal against the dark reference (0.01)
    std::optional<double> SkyNoiseRatio;             // sky noise variance against the session's reference (0.01)
    int SessionSize = 0;                             // frames in the frame's session
    bool SessionUnchecked = false;                   // the session had too few frames for the session checks
    bool CloudUnchecked = false;                     // the cloud-glow check did not run for this session
    double BackgroundNoise = 0;                      // median robust noise of the tiles, data units (unrounded)
    std::optional<double> CnnBadFraction;            // share of patches judged bad (0.001)
    std::optional<double> CnnMeanBadProb;            // mean probability of "bad" over the patches (0.001)
    int CnnPatches = 0;                              // star patches scored
    std::optional<std::string> CnnVerdict;           // "good", "bad" or "unknown"
    std::optional<std::string> CnnModel;             // the scoring model's folder name
    int CnnStretch = 0;                              // normalisation scheme of the scoring; 2 once scored
    std::vector<Star> Stars;                         // in detection order; brightest first once trimmed; not stored
    std::optional<Grid> BackgroundMap;               // tile medians, rows x columns of 256-pixel tiles; not stored

    // The frame's star size everywhere (sorting, grading, stacking weights): PsfFwhm when above 0, else
    // MedianFwhm. Pixels.
    double StarFwhm() const;

    // StarFwhm x PixelScale rounded to 0.01 (halves to even); absent unless both are above 0. Arcseconds.
    std::optional<double> FwhmArcsec() const;

    // The larger of SkyRatio and SkyNoiseRatio, a missing one counting as 0; absent when both are missing.
    std::optional<double> SkyBrightness() const;

    // A typical signal-to-noise ratio of the frame's bright stars: the upper median over the 200 brightest
    // unsaturated stars of Flux / (sqrt(pi (1.2 Fwhm)^2) x BackgroundNoise). Computed on the first read that finds
    // a value and kept, even when the stars change later; 0 (not kept) when no star gives a value.
    double StarSnr() const;

    // False for a frame whose ImageType is set and does not begin with "light" (any letter case), and for an
    // Object of "snapshot" (any letter case); true otherwise.
    bool IsLightFrame() const;

    // Trims Stars to the n of highest Flux, brightest first (equal fluxes keep their order; NaN counts as the
    // lowest). Nothing changes when n is not below the number of stars. The StarSnr already kept stays.
    void KeepBrightestStars(int n);

    // The stored JSON form: the 83 members of the file format in their fixed order, every one always written
    // (absent values as null; FwhmArcsec and IsLightFrame computed now). Header, RejectedFor, Unusable, FileSize,
    // Stars and BackgroundMap are not part of it.
    nlohmann::ordered_json ToJson() const;
    // ToJson as stored text (common/JsonText.h): same bytes for the same record, printable ASCII only.
    std::string ToJsonText() const;

    // Reads a stored form into a new record. Names match exactly and in any order; unknown names, the computed
    // members and the members that are not stored are skipped; a missing member keeps its default. A null Path
    // or Verdict, or a null list of reasons or warnings, keeps the default; a null entry of those lists reads as
    // an empty text. Any other value of the wrong kind throws InvalidDataException, and nothing is returned.
    static FrameResult FromJson(const nlohmann::ordered_json& json);
    // Parses stored text: the JSON literal null gives no record; text that is not JSON, or a bad member, throws
    // InvalidDataException.
    static std::optional<FrameResult> FromJsonText(std::string_view text);

    // A number no other record of this process has had: a record gets a new one whenever it is made, copied,
    // moved or assigned, so a record made at the address of an earlier one, or overwritten by assignment, is never
    // taken for what was there before. Not part of the record's value.
    std::uint64_t InstanceStamp() const noexcept;

    // The transparency measured for a list of frames that begins with this record (SessionRules::
    // MeasureTransparency keeps it here, so it lives exactly as long as the record). Empty until kept, and empty in
    // every copy and after every assignment. Not part of the record's value; safe to read and keep from several
    // threads at once.
    std::shared_ptr<const TransparencyMemo> KeptTransparency() const noexcept;
    void KeepTransparency(std::shared_ptr<const TransparencyMemo> memo) noexcept;

    // Compares every member, the ones that are not stored included, with NaN equal to NaN, so a record always
    // equals its own copy. The kept StarSnr, the instance stamp and the kept transparency are not part of a
    // record's value.
    bool operator==(const FrameResult& other) const;
    std::string ToString() const;

private:
    // The kept StarSnr. Two readers on different threads may compute it at once and both store the same value;
    // atomics keep that free of data races. A copied record keeps its copy's value.
    class SnrCache {
    public:
        SnrCache() = default;
        SnrCache(const SnrCache& other) noexcept;
        SnrCache& operator=(const SnrCache& other) noexcept;

        std::optional<double> Load() const noexcept;
        void Store(double value) const noexcept;

    private:
        mutable std::atomic<double> m_value{0};
        mutable std::atomic<bool> m_kept{false};
    };

    // The instance stamp: drawn from one process-wide counter on every construction and assignment.
    class Stamp {
    public:
        Stamp() noexcept;
        Stamp(const Stamp&) noexcept;
        Stamp& operator=(const Stamp&) noexcept;

        std::uint64_t Value() const noexcept { return m_value; }

    private:
        std::uint64_t m_value;
    };

    // The kept transparency: starts empty in every new, copied or assigned record.
    class MemoSlot {
    public:
        MemoSlot() = default;
        MemoSlot(const MemoSlot&) noexcept;
        MemoSlot& operator=(const MemoSlot&) noexcept;

        std::shared_ptr<const TransparencyMemo> Load() const noexcept;
        void Store(std::shared_ptr<const TransparencyMemo> memo) noexcept;

    private:
        std::atomic<std::shared_ptr<const TransparencyMemo>> m_memo;
    };

    SnrCache m_starSnr;
    Stamp m_stamp;
    MemoSlot m_transparency;
};

} // namespace halvorn
