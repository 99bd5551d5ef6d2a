/*
 * Derives values from a filled frame record, trims its star list and compares records by value.
 * Star size feeds the arcsecond value, and one brightness ordering serves both the signal-to-noise
 * ratio and the trimming. Three small holders carry what is not part of the value, and each treats
 * copying differently: the kept ratio travels with the copy, the stamp is drawn anew and the
 * transparency memo is dropped. Because the holders do this themselves, the record needs no copy
 * code of its own. The kept ratio and the memo are atomic, so const readers on several threads can
 * share a record.
 */
#include "measure/FrameResult.h"

#include "common/NanOrder.h"
#include "common/SameValue.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>
#include <tuple>
#include <utility>

namespace halvorn {

namespace {

// The star SNR looks at this many of the brightest unsaturated stars.
constexpr size_t SnrStars = 200;
// The star's aperture diameter in FWHM for the SNR: the noise is summed over a disc of 1.2 FWHM.
constexpr double SnrApertureFwhm = 1.2;
// Stored values at or above this magnitude are kept unrounded (they have no decimals left to round).
constexpr double RoundingLimit = 1e16;
constexpr double Hundredths = 100;

// These texts must be lower case, because EqualsIgnoringCase lowers its first argument and not the
// second.
constexpr std::string_view LightPrefix = "light";
constexpr std::string_view SnapshotObject = "snapshot";

// Rounds to two decimals the way stored measurements are: the value times 100 to the nearest integer with halves
// to the even one, then divided by 100.
double RoundToHundredths(double value) {
    // The negated test also passes NaN and infinities through unchanged.
    if (!(std::abs(value) < RoundingLimit)) {
        return value;
    }
    const double scaled = value * Hundredths;
    double rounded = std::round(scaled); // halves away from zero
    // std::round sends halves away from zero, so an exact half is redone on half the value: 0.125
    // scales to 12.5, 6.25 rounds to 6, and the result is 0.12. Unlike nearbyint, this does not
    // depend on the current rounding mode.
    if (std::abs(scaled - std::trunc(scaled)) == 0.5) {
        rounded = 2 * std::round(scaled / 2);
    }
    return rounded / Hundredths;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares only ASCII letters without case, as frame types and object names are ASCII in practice; other bytes
// must match exactly.
bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
    // The lengths are compared first, so std::equal cannot read past the end of lower.
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) { return LowerAscii(a) == b; });
}

// The stars in order of Flux, highest first; equal fluxes keep their list order and NaN comes last.
std::vector<const Star*> BrightestFirst(const std::vector<Star>& stars, bool skipSaturated) {
    // The pointers refer into stars and hold until that vector is changed.
    std::vector<const Star*> order;
    order.reserve(stars.size());
    for (const auto& star : stars) {
        if (!skipSaturated || !star.Saturated) {
            order.push_back(&star);
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Star* a, const Star* b) { return NanOrder::Less(b->Flux, a->Flux); });
    return order;
}

// The source of instance stamps; 0 is never handed out.
std::atomic<std::uint64_t> NextStamp{1};

// Every public member, in declaration order, for the comparison.
auto Members(const FrameResult& r) {
    // The tuple holds references, so nothing is copied and it must not outlive the record. A
    // public member left out here would be ignored by operator==.
    return std::tie(
        r.Path, r.NStars, r.UnsaturatedStars, r.MedianFwhm, r.PsfFwhm, r.MoffatFwhm, r.MoffatEccentricity,
        r.AnalysisBin, r.Measured, r.MedianHfr, r.HfrStDev, r.HfrStars, r.CoherentEllip, r.PixelScale, r.TrailAngle,
        r.GhostStrength, r.GhostDx, r.GhostDy, r.SmearEllip, r.SmearAngle, r.SmearNoise, r.TailShift, r.TailDx,
        r.TailDy, r.StreakExcess, r.StreakZ, r.StreakDx, r.StreakDy, r.StreakLength, r.ShapeSignature, r.ShapeNoise,
        r.ShapeDeviation, r.WingShare, r.WingRatio, r.Field, r.WEllipMedian, r.FieldRotation, r.NShapeStars, r.SkyLevel,
        r.Pedestal, r.SkyNoise, r.Error, r.Instrument, r.Object, r.Filter, r.ExpTime, r.DateObs, r.PierSide, r.Altitude,
        r.Airmass, r.Plate, r.PlateVersion, r.ImageType, r.Width, r.Height, r.BitDepth, r.Header, r.Verdict, r.Reasons,
        r.RejectedFor, r.Unusable, r.FileSize, r.Warnings, r.FwhmRatio, r.HaloSpread, r.HaloRatio, r.HaloGlow,
        r.HaloGlowRatio, r.RigFwhmRatio, r.StarRatio, r.CloudGlow, r.Transparency, r.TransparencyLoss, r.SkyRatio,
        r.SkyNoiseRatio, r.SessionSize, r.SessionUnchecked, r.CloudUnchecked, r.BackgroundNoise, r.CnnBadFraction,
        r.CnnMeanBadProb, r.CnnPatches, r.CnnVerdict, r.CnnModel, r.CnnStretch, r.Stars, r.BackgroundMap);
}

template <typename Tuple, size_t... Index> bool AllSame(const Tuple& a, const Tuple& b, std::index_sequence<Index...>) {
    // The fold stops at the first pair of members that differ.
    return (SameValue(std::get<Index>(a), std::get<Index>(b)) && ...);
}

} // namespace

double FrameResult::StarFwhm() const {
    // A NaN PsfFwhm fails the comparison and falls back to MedianFwhm as well.
    return PsfFwhm.has_value() && *PsfFwhm > 0 ? *PsfFwhm : MedianFwhm;
}

std::optional<double> FrameResult::FwhmArcsec() const {
    const double starFwhm = StarFwhm();
    if (!PixelScale.has_value() || !(*PixelScale > 0) || !(starFwhm > 0)) {
        return std::nullopt;
    }
    // A star size of 3.5 pixels at 1.25 arcseconds per pixel is 4.375, which becomes 4.38.
    return RoundToHundredths(starFwhm * *PixelScale);
}

std::optional<double> FrameResult::SkyBrightness() const {
    if (!SkyRatio.has_value() && !SkyNoiseRatio.has_value()) {
        return std::nullopt;
    }
    // With one ratio present the other stands in as 0, so a single ratio of 0.8 gives 0.8 and a
    // single negative one gives 0.
    return NanOrder::Max(SkyRatio.value_or(0), SkyNoiseRatio.value_or(0));
}

double FrameResult::StarSnr() const {
    if (const auto kept = m_starSnr.Load()) {
        return *kept;
    }
    auto bright = BrightestFirst(Stars, true);
    // The minimum makes this a pure cut; a larger size would append null pointers.
    bright.resize(std::min(bright.size(), SnrStars));
    std::vector<double> ratios;
    if (BackgroundNoise > 0) {
        for (const Star* star : bright) {
            if (star->Flux > 0 && star->Fwhm > 0) {
                // Noise adds in quadrature, so it grows with the square root of the area. Flux
                // 5000, Fwhm 4 and noise 10 give an aperture of 4.8, an area of 72.4 pixels, a
                // noise of 85.1 and a ratio of 58.8.
                const double aperture = SnrApertureFwhm * star->Fwhm;
                ratios.push_back(star->Flux / (std::sqrt(std::numbers::pi * aperture * aperture) * BackgroundNoise));
            }
        }
    }
    // Nothing is stored here, so a call made before the stars or the noise are filled in does not
    // fix the answer at 0.
    if (ratios.empty()) {
        return 0;
    }
    // The upper median: for an even count the higher of the two middle values.
    const auto middle = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
    // Partial ordering is enough for one rank: of four ratios, index 2 is the third smallest.
    std::nth_element(ratios.begin(), middle, ratios.end(), NanOrder{});
    m_starSnr.Store(*middle);
    return *middle;
}

bool FrameResult::IsLightFrame() const {
    // A missing or empty type counts as light. Otherwise the first five letters decide, so "Light
    // Frame" passes and "Dark" does not.
    const bool lightType =
        !ImageType.has_value() || ImageType->empty() ||
        (ImageType->size() >= LightPrefix.size() &&
         EqualsIgnoringCase(std::string_view(*ImageType).substr(0, LightPrefix.size()), LightPrefix));
    // The whole object name must match; "snapshot 2" is still a light frame.
    const bool snapshot = Object.has_value() && EqualsIgnoringCase(*Object, SnapshotObject);
    return lightType && !snapshot;
}

void FrameResult::KeepBrightestStars(int n) {
    // The sign is tested before the cast, since a negative n would turn into a huge size and leave
    // the list untrimmed; instead it empties the list. Past this test n is below the star count,
    // so order[i] stays in range.
    if (n >= 0 && static_cast<size_t>(n) >= Stars.size()) {
        return;
    }
    const auto order = BrightestFirst(Stars, false);
    std::vector<Star> kept;
    kept.reserve(static_cast<size_t>(std::max(n, 0)));
    for (size_t i = 0; i < static_cast<size_t>(std::max(n, 0)); ++i) {
        kept.push_back(*order[i]);
    }
    // This ends the life of the stars that order points to, so they have to be copied into kept
    // first.
    Stars = std::move(kept);
}

std::uint64_t FrameResult::InstanceStamp() const noexcept {
    return m_stamp.Value();
}

std::shared_ptr<const TransparencyMemo> FrameResult::KeptTransparency() const noexcept {
    return m_transparency.Load();
}

void FrameResult::KeepTransparency(std::shared_ptr<const TransparencyMemo> memo) noexcept {
    m_transparency.Store(std::move(memo));
}

bool FrameResult::operator==(const FrameResult& other) const {
    const auto mine = Members(*this);
    return AllSame(mine, Members(other), std::make_index_sequence<std::tuple_size_v<decltype(mine)>>{});
}

std::string FrameResult::ToString() const {
    return fmt::format("FrameResult(Path={} Measured={} NStars={} StarFwhm={} Verdict={} Error={})", Path, Measured,
                       NStars, StarFwhm(), Verdict, Error.value_or("none"));
}

FrameResult::SnrCache::SnrCache(const SnrCache& other) noexcept {
    // Atomics cannot be copied, so the value goes through Load and Store; an empty source leaves
    // the defaults, which mean not kept.
    if (const auto kept = other.Load()) {
        Store(*kept);
    }
}

FrameResult::SnrCache& FrameResult::SnrCache::operator=(const SnrCache& other) noexcept {
    if (const auto kept = other.Load()) {
        Store(*kept);
    } else {
        // Without this reset, the overwritten record would go on reporting the ratio of its former
        // stars.
        m_kept.store(false, std::memory_order_release);
    }
    return *this;
}

std::optional<double> FrameResult::SnrCache::Load() const noexcept {
    if (!m_kept.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    // The acquire read of the flag pairs with the release in Store, so a reader that sees the flag
    // also sees the value, and relaxed order is enough here.
    return m_value.load(std::memory_order_relaxed);
}

void FrameResult::SnrCache::Store(double value) const noexcept {
    // The value must be written before the flag; the other way round a reader could take the
    // initial 0 for a result.
    m_value.store(value, std::memory_order_relaxed);
    m_kept.store(true, std::memory_order_release);
}

// fetch_add returns the number before the increment, so the first stamp is 1. Relaxed order will
// do because the numbers need to differ, not to order other memory.
FrameResult::Stamp::Stamp() noexcept : m_value(NextStamp.fetch_add(1, std::memory_order_relaxed)) {}

// Ignores the source and draws a new number. As no move constructor is declared, moving a stamp
// ends up here too.
FrameResult::Stamp::Stamp(const Stamp&) noexcept : Stamp() {}

FrameResult::Stamp& FrameResult::Stamp::operator=(const Stamp&) noexcept {
    m_value = NextStamp.fetch_add(1, std::memory_order_relaxed);
    return *this;
}

// The source's memo is left behind, as it belongs to a list that begins with the other record.
FrameResult::MemoSlot::MemoSlot(const MemoSlot&) noexcept {}

FrameResult::MemoSlot& FrameResult::MemoSlot::operator=(const MemoSlot&) noexcept {
    // Drops the memo measured for the former contents, even on self-assignment.
    m_memo.store(nullptr);
    return *this;
}

std::shared_ptr<const TransparencyMemo> FrameResult::MemoSlot::Load() const noexcept {
    // The caller gets a share of its own, so the memo stays alive for it even if the slot is
    // replaced meanwhile.
    return m_memo.load();
}

void FrameResult::MemoSlot::Store(std::shared_ptr<const TransparencyMemo> memo) noexcept {
    m_memo.store(std::move(memo));
}

} // namespace halvorn
