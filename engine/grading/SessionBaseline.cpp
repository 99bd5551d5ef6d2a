// The rig baseline: is a frame soft for what its camera and optics usually achieve, allowing for altitude?
#include "grading/SessionRules.h"

#include "common/NumberCulture.h"
#include "measure/GridOps.h"
#include "measure/Rounding.h"
#include "measure/Stats.h"

#include <algorithm>
#include <cstddef>

namespace halvorn {

namespace {

// Bounds of a filter's FWHM factor, so that an odd set of frames in one filter can't shift the
// rig's baseline without limit.
constexpr double MinFilterFactor = 0.6;
constexpr double MaxFilterFactor = 1.6;
// A low percentile instead of the minimum, so one unusually sharp frame does not set the rig's
// best.
constexpr double BestPercentile = 10;
constexpr std::string_view Arcsec = "\u2033";

// The order of the tests matters: each optional is checked before it is read.
bool UsableForBaseline(const FrameResult& frame) {
    const auto arcsec = frame.FwhmArcsec();
    return frame.NStars > 0 && arcsec && *arcsec > 0 && frame.PixelScale && *frame.PixelScale > 0;
}

// A frame of a rig with its zenith FWHM and filter key.
struct RigMember {
    double Zenith = 0; // arcseconds
    std::string FilterKey;
};

} // namespace

// Judges the frames in `frames` against what their rig achieves over `all`. For each rig it
// derives a factor per filter, divides the filters' differences out, takes a low percentile as the
// rig's best, and compares each frame with that best times its own filter's factor.
void SessionRules::ApplyRigBaseline(std::span<FrameResult* const> frames, std::span<const FrameResult* const> all,
                                    const RuleSettings& settings, const ZenithFunction& zenithOf,
                                    const RigFunction& rigOf, const NumberCulture& culture) {
    // Cleared before any early return, so a ratio from a previous run can't survive when the rule
    // is off or a rig has too few frames.
    for (FrameResult* frame : frames) {
        frame->RigFwhmRatio.reset();
    }
    // Written as a negation so that NaN switches the rule off too.
    if (!(settings.RigSoftRatio > 0)) {
        return;
    }
    std::map<Rig, std::vector<FrameResult*>> current;
    for (FrameResult* frame : frames) {
        if (UsableForBaseline(*frame)) {
            current[rigOf(*frame)].push_back(frame);
        }
    }
    std::map<Rig, std::vector<const FrameResult*>> rigs;
    for (const FrameResult* frame : all) {
        if (UsableForBaseline(*frame)) {
            rigs[rigOf(*frame)].push_back(frame);
        }
    }
    for (const auto& [rig, frameList] : rigs) {
        const auto tonight = current.find(rig);
        // The clamp to 0 comes before the cast, since a negative count would turn into a huge
        // unsigned number.
        if (frameList.size() < static_cast<std::size_t>(std::max(0, settings.MinRigFrames)) ||
            tonight == current.end()) {
            continue;
        }
        std::vector<RigMember> members;
        for (const FrameResult* frame : frameList) {
            if (const auto zenith = zenithOf(*frame)) {
                members.push_back({.Zenith = *zenith, .FilterKey = FilterKey(*frame)});
            }
        }
        std::vector<double> zeniths;
        std::map<std::string, std::vector<double>> byFilter;
        for (const RigMember& member : members) {
            zeniths.push_back(member.Zenith);
            byFilter[member.FilterKey].push_back(member.Zenith);
        }
        const double median = Stats::Median(zeniths);
        std::map<std::string, double> factors;
        if (median > 0) {
            for (auto& [key, values] : byFilter) {
                if (values.size() >= static_cast<std::size_t>(std::max(0, settings.MinFilterFrames))) {
                    // With a rig median of 3.0, a filter median of 3.6 gives the factor 1.2; one
                    // of 6.0 gives 2.0, held to 1.6.
                    factors[key] = std::clamp(Stats::Median(values) / median, MinFilterFactor, MaxFilterFactor);
                }
            }
        }
        const auto factorOf = [&factors](const std::string& key) -> std::optional<double> {
            const auto found = factors.find(key);
            return found == factors.end() ? std::nullopt : std::optional<double>(found->second);
        };
        std::vector<double> scaled;
        for (const RigMember& member : members) {
            // Brings all filters to a common scale. A filter with too few frames has no factor and
            // counts as 1.
            scaled.push_back(member.Zenith / factorOf(member.FilterKey).value_or(1));
        }
        const double best = GridOps::Percentile(scaled, BestPercentile);
        if (!(best > 0)) {
            continue;
        }
        for (FrameResult* frame : tonight->second) {
            const auto zenith = zenithOf(*frame);
            if (!zenith) {
                continue;
            }
            const auto factor = factorOf(FilterKey(*frame));
            const double usual = best * factor.value_or(1);
            // Rounded before the comparison, so the text shows the number that was judged: 1.604
            // becomes 1.6 and does not exceed a limit of 1.6.
            const double ratio = RoundDecimals(*zenith / usual, 2);
            frame->RigFwhmRatio = ratio;
            if (!(ratio > settings.RigSoftRatio)) {
                continue;
            }
            // The filter is named only when its own factor was used; the non-empty test also makes
            // reading Filter below valid.
            const bool ownFilter = factor && !frame->Filter.value_or("").empty();
            Report(*frame, settings, IssueClass::Soft,
                   "soft for this rig (FWHM " + culture.Format(frame->FwhmArcsec().value_or(0), "0.0") +
                       std::string(Arcsec) + ", " + culture.Format(*zenith, "0.0") + std::string(Arcsec) +
                       " allowing for altitude - " + culture.Format(ratio, "0.00") + "\u00d7 its best of " +
                       culture.Format(usual, "0.0") + std::string(Arcsec) +
                       (ownFilter ? " in " + *frame->Filter + ")" : ")"),
                   false);
        }
    }
}

} // namespace halvorn
