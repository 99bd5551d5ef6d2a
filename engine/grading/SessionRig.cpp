// Rigs and what each rig's frames say about its optics: the rig of every frame, the part of its FWHM that is not
// seeing, and a frame's FWHM with the seeing brought back to the zenith.
#include "grading/SessionRules.h"

#include "measure/GridOps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace halvorn {

namespace {

constexpr double ScaleRunStep = 1.02;      // frames whose scales differ by at most 2 % in turn share a rig
constexpr double FloorPercentile = 10;     // the rig's best FWHM, for its floor
constexpr double MaxZenithAirmass = 3;     // airmasses above it count as 3
constexpr double SeeingAirmassPower = 0.6; // seeing grows as the airmass to this power
constexpr double MaxSeeingArcsec = 5;      // at the zenith; more is not seeing
} // namespace

std::unordered_map<const FrameResult*, Rig> SessionRules::RigKeys(std::span<const FrameResult* const> frames) {
    std::map<std::string, std::vector<const FrameResult*>> byInstrument;
    for (const FrameResult* frame : frames) {
        if (frame->PixelScale && *frame->PixelScale > 0) {
            byInstrument[frame->Instrument.value_or("")].push_back(frame);
        }
    }
    std::unordered_map<const FrameResult*, Rig> rigs;
    for (auto& [instrument, group] : byInstrument) {
        std::stable_sort(group.begin(), group.end(),
                         [](const FrameResult* a, const FrameResult* b) { return *a->PixelScale < *b->PixelScale; });
        double cluster = 0;
        double previous = 0;
        for (const FrameResult* frame : group) {
            const double scale = *frame->PixelScale;
            if (cluster == 0 || scale > ScaleRunStep * previous) {
                cluster = scale;
            }
            rigs[frame] = Rig{.Instrument = instrument, .Scale = cluster};
            previous = scale;
        }
    }
    return rigs;
}

std::map<Rig, double> SessionRules::InstrumentFloors(std::span<const FrameResult* const> frames,
                                                     const RuleSettings& settings, const RigFunction& rigOf) {
    std::map<Rig, std::vector<double>> fwhms;
    for (const FrameResult* frame : frames) {
        const auto arcsec = frame->FwhmArcsec();
        if (frame->NStars > 0 && arcsec && *arcsec > 0 && frame->PixelScale && *frame->PixelScale > 0) {
            fwhms[rigOf(*frame)].push_back(*arcsec);
        }
    }
    std::map<Rig, double> floors;
    for (const auto& [rig, values] : fwhms) {
        floors[rig] = settings.InstrumentFloorFraction * GridOps::Percentile(values, FloorPercentile);
    }
    return floors;
}

std::optional<double> SessionRules::ZenithFwhm(const FrameResult& frame, double floor) {
    const auto arcsec = frame.FwhmArcsec();
    if (!arcsec || !(*arcsec > 0)) {
        return std::nullopt;
    }
    const double f = *arcsec;
    if (!(frame.Airmass && *frame.Airmass > 1)) {
        return f;
    }
    const double d = std::pow(std::min(MaxZenithAirmass, *frame.Airmass), SeeingAirmassPower);
    const double seeing = std::min(std::sqrt(std::max(0.0, f * f - floor * floor)), MaxSeeingArcsec * d);
    return std::sqrt(f * f - seeing * seeing + seeing * seeing / (d * d));
}

} // namespace halvorn
