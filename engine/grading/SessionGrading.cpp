// The session pass: every frame against the other frames of its session (one instrument, target, filter and
// exposure in one night) and against its rig's history.
#include "common/GaussianSigmaPerMad.h"
#include "grading/SessionRules.h"

#include "common/NumberCulture.h"
#include "grading/PierSides.h"
#include "measure/FrameAnalyzer.h"
#include "measure/GridOps.h"
#include "measure/Rounding.h"
#include "measure/Stats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <span>
#include <string>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace halvorn {

namespace {

constexpr double HaloSignificance = 3; // the session's halo spreads must stand this many sigma above 0
constexpr double HaloOutlier = 4;      // a frame's halo spread this many sigma above the session's is reported
constexpr double SkyPercentile = 25;   // the session's darkest frames
constexpr double Percent = 100;
constexpr std::string_view Degree = "\u00b0";

// One processor is left out of the arena, but the width never drops below 1: 8 processors give 7,
// and 1 gives max(1, 0) = 1.
int SessionWidth() {
    return std::max(1, MachineFigures::OfThisProcess().Processors - 1);
}

std::string Frames(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " frame" : " frames");
}

// The session fields of one frame as they are before any session is judged. Transparency and TransparencyLoss are
// cleared here too, so a frame whose session is no longer measured keeps nothing of an earlier run.
void ClearSessionFields(FrameResult& frame) {
    // Later steps take an empty optional as "not measured", so the reset must come before the rig
    // baseline and the judging. Reasons, Warnings and Verdict are left as they are.
    frame.WingRatio.reset();
    frame.ShapeDeviation.reset();
    frame.HaloGlowRatio.reset();
    frame.HaloRatio.reset();
    frame.SkyNoiseRatio.reset();
    frame.SkyRatio.reset();
    frame.CloudGlow.reset();
    frame.StarRatio.reset();
    frame.FwhmRatio.reset();
    frame.Transparency.reset();
    frame.TransparencyLoss.reset();
    frame.SessionSize = 0;
    frame.SessionUnchecked = false;
    frame.CloudUnchecked = false;
}

// A frame with a reason is "bad", unless the frame verdict could not judge it at all.
void VerdictFollowsReasons(FrameResult& frame) {
    // The verdict is never raised here: a frame without reasons keeps the one it came with. It has
    // to run after the last finding that may add a reason.
    if (!frame.Reasons.empty() && frame.Verdict != "unknown") {
        frame.Verdict = "bad";
    }
}

// Returns a reference, so that std::tie in the sort can bind to it without copying; the static
// empty string outlives the comparison. Frames without a date compare as empty text and come
// first.
const std::string& DateText(const FrameResult& frame) {
    static const std::string None;
    return frame.DateObs ? *frame.DateObs : None;
}

// The frames with stars grouped by session key, in the order the keys first appear. Within a session the frames
// are put in the order of their DateObs text and path, so that the findings do not depend on the order in which
// the frames arrived.
std::vector<std::vector<FrameResult*>> Sessions(std::span<FrameResult* const> frames) {
    std::unordered_map<std::string, std::size_t> index;
    std::vector<std::vector<std::size_t>> members;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // A frame without stars joins no session, so it keeps the cleared fields, a SessionSize of
        // 0 and the verdict it had.
        if (frames[i]->NStars <= 0) {
            continue;
        }
        // members.size() is the slot a new key would take; for a known key try_emplace ignores it
        // and returns the slot already stored. Keys A, B, A give slots 0, 1, 0, so members becomes
        // {0, 2} and {1}.
        auto [found, added] = index.try_emplace(SessionRules::SessionKey(*frames[i]), members.size());
        if (added) {
            members.emplace_back();
        }
        members[found->second].push_back(i);
    }
    std::vector<std::vector<FrameResult*>> sessions;
    sessions.reserve(members.size());
    for (auto& session : members) {
        // Stable, so frames with the same date text and path keep the order in which they arrived.
        std::stable_sort(session.begin(), session.end(), [&frames](std::size_t a, std::size_t b) {
            const FrameResult& first = *frames[a];
            const FrameResult& second = *frames[b];
            return std::tie(DateText(first), first.Path) < std::tie(DateText(second), second.Path);
        });
        std::vector<FrameResult*>& judged = sessions.emplace_back();
        for (const std::size_t i : session) {
            judged.push_back(frames[i]);
        }
    }
    return sessions;
}

// The judging of one session, after the rig baseline. Reads and writes only the session's frames.
class SessionJudge {
public:
    // Keeps a view and references, no copies: the session list, settings, zenith function and
    // culture must outlive the judge. Apply meets this by building it as a temporary and judging
    // at once.
    SessionJudge(std::span<FrameResult* const> frames, const RuleSettings& settings,
                 const SessionRules::ZenithFunction& zenithOf, const NumberCulture& culture)
        : m_frames(frames), m_settings(settings), m_zenithOf(zenithOf), m_culture(culture) {}

    // The order matters. SizeAndCount sets the StarRatio that SkyAndVerdicts tests, and
    // SkyAndVerdicts comes last because it turns the reasons gathered by the steps before it into
    // the verdict.
    void Judge() {
        const std::size_t count = m_frames.size();
        for (FrameResult* frame : m_frames) {
            // Set before the size check, so frames of a session too small to judge carry its size
            // too.
            frame->SessionSize = static_cast<int>(count);
        }
        if (static_cast<long long>(count) < m_settings.MinSessionFrames) {
            for (FrameResult* frame : m_frames) {
                frame->SessionUnchecked = true;
                frame->Warnings.push_back("clouds, bright sky and soft stars not checked - only " + Frames(count) +
                                          " of this target/filter/exposure that night (needs " + Minimum() +
                                          "); judge by eye");
                // A rig-baseline reason still rejects the frame.
                VerdictFollowsReasons(*frame);
            }
            // None of the comparisons below runs for a small session, so the ratios stay empty
            // rather than being measured against a poor median.
            return;
        }
        SessionRules::RelaxSharpTrails(m_frames, m_settings, m_culture);
        SessionRules::WarnFocusDrift(m_frames, m_settings, m_zenithOf, m_culture);
        SessionRules::ApplyShapeDeviation(m_frames, m_settings, m_culture);
        SessionRules::ApplyStarHalos(m_frames, m_settings, m_culture);
        SessionRules::ApplyTransparency(m_frames, m_settings, m_culture);
        HaloSpread();
        SessionRules::ApplyHaloGlow(m_frames, m_settings, m_culture);
        SizeAndCount();
        CloudGlow();
        SkyAndVerdicts();
    }

private:
    std::string Minimum() const { return std::to_string(m_settings.MinSessionFrames); }
    std::string Number(double value, std::string_view pattern) const { return m_culture.Format(value, pattern); }
    void Report(FrameResult& frame, IssueClass kind, const std::string& text) const {
        SessionRules::Report(frame, m_settings, kind, text, false);
    }
    // Used on the number of usable values or frames, which may be lower than the session's size: a
    // session large enough to be judged can still have too few halo spreads or noise values.
    bool Enough(std::size_t count) const { return static_cast<long long>(count) >= m_settings.MinSessionFrames; }

    // Halos around bright stars wider than the session's.
    void HaloSpread() {
        // Takes the median spread and a sigma from the median absolute deviation, so one wide halo
        // hardly moves the reference. Spreads 1.9, 2.0, 2.0, 2.1 and 3.0 give median 2.0,
        // deviation 0.1 and sigma about 0.15. The session passes as 2.0 > 0.45; the last frame has
        // ratio 1.5 and stands 1.0 above the median, more than 4 sigma (0.59).
        std::vector<double> spreads;
        for (const FrameResult* frame : m_frames) {
            if (frame->HaloSpread && *frame->HaloSpread > 0) {
                spreads.push_back(*frame->HaloSpread);
            }
        }
        if (!Enough(spreads.size())) {
            return;
        }
        // spreads is not moved, because the loop below still reads it; deviations is finished with
        // after its median and is moved.
        const double median = Stats::Median(spreads);
        std::vector<double> deviations;
        for (const double spread : spreads) {
            deviations.push_back(std::abs(spread - median));
        }
        const double sigma = GaussianSigmaPerMad * Stats::Median(std::move(deviations));
        // Negated, so that a NaN also ends the check. A sigma of 0, when at least half the spreads
        // are equal, passes; the ratio limit then decides for a frame above the median.
        if (!(median > HaloSignificance * sigma)) {
            return;
        }
        for (FrameResult* frame : m_frames) {
            if (!(frame->HaloSpread && *frame->HaloSpread > 0)) {
                continue;
            }
            const double ratio = RoundDecimals(*frame->HaloSpread / median, 2);
            // The ratio is kept even when a limit of 0 switches the finding off.
            frame->HaloRatio = ratio;
            // Both tests must hold: the ratio alone would report small scatter in a very uneven
            // session, the sigma test alone a trifling difference in a very even one. The ratio is
            // compared after rounding, so 1.504 does not exceed a limit of 1.5.
            if (m_settings.HaloRatio > 0 && ratio > m_settings.HaloRatio &&
                *frame->HaloSpread - median > HaloOutlier * sigma) {
                Report(*frame, IssueClass::Clouds,
                       "halo around bright stars (" + Number(ratio, "0.00") +
                           "\u00d7 wider than this session's) - thin cloud or dew?");
            }
        }
    }

    // Star size and star count against the session's medians.
    void SizeAndCount() {
        // Sessions admits only frames with stars, so the median count is above 0 here. Low star
        // counts are not reported in this step; SkyAndVerdicts does that from StarRatio.
        std::vector<double> fwhms;
        std::vector<double> counts;
        for (const FrameResult* frame : m_frames) {
            fwhms.push_back(frame->StarFwhm());
            counts.push_back(frame->NStars);
        }
        const double fwhm = Stats::Median(std::move(fwhms));
        const double stars = Stats::Median(std::move(counts));
        for (FrameResult* frame : m_frames) {
            // A median of 0 leaves FwhmRatio empty, which also skips the finding below. With a
            // median of 3.0, a frame at 4.5 gets 1.5.
            if (fwhm > 0) {
                frame->FwhmRatio = RoundDecimals(frame->StarFwhm() / fwhm, 2);
            }
            if (stars > 0) {
                frame->StarRatio = RoundDecimals(frame->NStars / stars, 2);
            }
            if (frame->FwhmRatio && *frame->FwhmRatio > m_settings.SessionFwhmRatio) {
                Report(*frame, IssueClass::Soft,
                       "bloated stars (FWHM " + Number(*frame->FwhmRatio, "0.0") + "\u00d7 session)");
            }
        }
    }

    // Patchy sky glow against the session's background pattern, per pier side (a meridian flip turns the pattern).
    void CloudGlow() {
        for (const auto& group :
             ByPierSide(m_frames, [](const FrameResult& frame) { return frame.BackgroundMap.has_value(); })) {
            std::string note;
            // The minimum holds per group, not per session: with a minimum of 5, a session split 9
            // and 3 has its glow computed for the 9, while the 3 get the note.
            if (!Enough(group.size())) {
                const std::string side = group.front()->PierSide.value_or("");
                note = "cloud glow not checked - only " + Frames(group.size()) +
                       (side.empty() ? "" : " on the " + side + " side of the meridian flip") + " (needs " + Minimum() +
                       "); judge by eye";
            } else if (!Glow::Compute(group)) {
                note = "cloud glow not checked - frames of different sizes in this session";
            }
            if (note.empty()) {
                // An empty note means that the glow was computed for this group.
                continue;
            }
            for (FrameResult* frame : group) {
                // A warning and no reason, so an unchecked glow does not change the verdict.
                frame->CloudUnchecked = true;
                frame->Warnings.push_back(note);
            }
        }
    }

    // The sky against the session's darkest frames, then the frame by frame findings and the verdict.
    void SkyAndVerdicts() {
        // Two passes: the reference levels need the values of the whole session before a single
        // frame can be compared with them.
        std::vector<double> skies;
        std::vector<double> variances;
        for (const FrameResult* frame : m_frames) {
            // The pedestal is a constant offset that would flatten the ratio: levels 1100 and 1200
            // over a pedestal of 1000 are skies of 100 and 200, a ratio of 2.0, where the raw
            // levels give 1.09.
            const double sky = frame->SkyLevel - frame->Pedestal.value_or(0);
            if (frame->SkyLevel > 0 && sky > 0) {
                skies.push_back(sky);
            }
            if (frame->SkyNoise > 0) {
                // Squared because the variance of photon noise grows in proportion to the sky's
                // signal, which makes its ratio comparable with that of the levels. Noise of 14
                // against 10 gives 1.96.
                variances.push_back(frame->SkyNoise * frame->SkyNoise);
            }
        }
        const double darkSky = skies.empty() ? 0 : GridOps::Percentile(skies, SkyPercentile);
        // The noise reference needs the session minimum of values, while a single usable level is
        // enough for darkSky. In both, 0 stands for "no reference" and leaves the ratio empty.
        const double quietSky = Enough(variances.size()) ? GridOps::Percentile(variances, SkyPercentile) : 0;
        for (FrameResult* frame : m_frames) {
            const double sky = frame->SkyLevel - frame->Pedestal.value_or(0);
            if (darkSky > 0 && sky > 0) {
                frame->SkyRatio = RoundDecimals(sky / darkSky, 2);
            }
            if (quietSky > 0 && frame->SkyNoise > 0) {
                frame->SkyNoiseRatio = RoundDecimals(frame->SkyNoise * frame->SkyNoise / quietSky, 2);
            }
            if (frame->StarRatio && *frame->StarRatio < m_settings.FewStarsRatio) {
                SessionRules::ReportFewStars(*frame, m_settings, m_culture);
            }
            BrightSky(*frame);
            LowAltitude(*frame);
            if (frame->CloudGlow && *frame->CloudGlow > m_settings.GlowWarning) {
                frame->Warnings.push_back("cloud glow? brighter patches of sky (" +
                                          Number(*frame->CloudGlow * Percent, "0") +
                                          "% of the noise over the session's sky) - check by eye");
            }
            FewStarsInABrightSky(*frame);
            // Comes after the last finding for this frame, so that a reason added just above still
            // counts.
            VerdictFollowsReasons(*frame);
        }
    }

    void BrightSky(FrameResult& frame) const {
        const auto brightness = frame.SkyBrightness();
        if (!(brightness && *brightness > m_settings.BrightSkyRatio)) {
            return;
        }
        // Tells the reader which measure drove the finding. A missing SkyRatio counts as 0, so a
        // frame with a noise ratio alone is marked as judged from its noise.
        const bool fromNoise = frame.SkyNoiseRatio && *frame.SkyNoiseRatio > frame.SkyRatio.value_or(0);
        Report(frame, IssueClass::BrightSky,
               "bright sky (" + Number(*brightness, "0.0") + "\u00d7 the session's darkest frames" +
                   (fromNoise ? ", from its noise" : "") + ") - moon/twilight/airglow?");
    }

    // Rejects whatever RejectFor holds, and never marks the frame unusable.
    void LowAltitude(FrameResult& frame) const {
        // A MinAltitude of 0 or less switches the check off, and a frame without an altitude
        // passes.
        if (!(m_settings.MinAltitude > 0 && frame.Altitude && *frame.Altitude < m_settings.MinAltitude)) {
            return;
        }
        // Must precede the push_back: RejectedFor names the class of the first reason, and once
        // this reason is in the list it could no longer be told from an earlier one.
        if (frame.Reasons.empty()) {
            frame.RejectedFor = IssueClass::LowAltitude;
        }
        frame.Reasons.push_back("low altitude (" + Number(*frame.Altitude, "0") + std::string(Degree) + ", airmass " +
                                Number(frame.Airmass.value_or(0), "0.0") + ")");
    }

    // Covers the band that neither limit reaches alone. With FewStarsRatio 0.4,
    // FewStarsBrightSkyRatio 0.7, BrightSkyFloor 1.5 and BrightSkyRatio 3, a frame at 0.55 of the
    // stars and 2.0 times the sky is reported. The last two conditions mirror the limits of the
    // few-stars and bright-sky findings, so a frame past either is not reported twice.
    void FewStarsInABrightSky(FrameResult& frame) const {
        const auto brightness = frame.SkyBrightness();
        if (!(frame.StarRatio && *frame.StarRatio < m_settings.FewStarsBrightSkyRatio && brightness &&
              *brightness > m_settings.BrightSkyFloor && *frame.StarRatio >= m_settings.FewStarsRatio &&
              *brightness <= m_settings.BrightSkyRatio)) {
            return;
        }
        Report(frame, IssueClass::BrightSky,
               "few stars (" + Number(*frame.StarRatio, "P0") + " of session) in a bright sky (" +
                   Number(*brightness, "0.0") + "\u00d7 the darkest frames) - moon/twilight?");
    }

    std::span<FrameResult* const> m_frames;
    const RuleSettings& m_settings;
    const SessionRules::ZenithFunction& m_zenithOf;
    const NumberCulture& m_culture;
};

} // namespace

void SessionRules::Apply(std::span<FrameResult* const> frames, const RuleSettings& settings,
                         std::span<const FrameResult* const> history, const NumberCulture& culture) {
    for (FrameResult* frame : frames) {
        ClearSessionFields(*frame);
    }
    // History frames help to form the rig keys and floors, but are read through const pointers and
    // never join a session.
    std::vector<const FrameResult*> all(frames.begin(), frames.end());
    all.insert(all.end(), history.begin(), history.end());
    const auto rigKeys = RigKeys(all);
    // Rigs are looked up by the frame's address, so the frames must stay where they are until the
    // judging ends. A frame not in the map falls back to its instrument name with scale 0.
    const RigFunction rigOf = [&rigKeys](const FrameResult& frame) {
        const auto found = rigKeys.find(&frame);
        return found != rigKeys.end() ? found->second : Rig{.Instrument = frame.Instrument.value_or(""), .Scale = 0};
    };
    const auto floors = InstrumentFloors(all, settings, rigOf);
    // A rig without a floor is passed as 0. The function holds floors and rigOf by reference and
    // is called until the parallel judging is over, so both must live to the end of Apply.
    const ZenithFunction zenithOf = [&floors, &rigOf](const FrameResult& frame) {
        const auto found = floors.find(rigOf(frame));
        return ZenithFwhm(frame, found != floors.end() ? found->second : 0);
    };
    // Runs before the sessions are judged, so that the reasons it adds are there when Judge
    // settles the verdicts.
    ApplyRigBaseline(frames, all, settings, zenithOf, rigOf, culture);

    const auto sessions = Sessions(frames);
    // Each pier side of a judged session is measured for transparency first, all at once; the judging then reads
    // the memo back for exactly these lists.
    std::vector<std::vector<FrameResult*>> sides;
    for (const auto& session : sessions) {
        // Judge returns early for these sessions and never asks for their transparency, so
        // measuring them would be wasted.
        if (static_cast<long long>(session.size()) < settings.MinSessionFrames) {
            continue;
        }
        for (auto& side : ByPierSide(session, [](const FrameResult& frame) { return !frame.Stars.empty(); })) {
            if (static_cast<long long>(side.size()) >= settings.MinSessionFrames) {
                sides.push_back(std::move(side));
            }
        }
    }
    tbb::task_arena arena(SessionWidth());
    arena.execute([&] {
        // parallel_for returns once its whole range is done, so each side is measured before the
        // first session is judged.
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, sides.size(), 1),
                          [&](const tbb::blocked_range<std::size_t>& range) {
                              for (std::size_t i = range.begin(); i != range.end(); ++i) {
                                  MeasureTransparency(sides[i], settings.MinSessionFrames);
                              }
                          });
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, sessions.size(), 1),
                          [&](const tbb::blocked_range<std::size_t>& range) {
                              for (std::size_t i = range.begin(); i != range.end(); ++i) {
                                  // Sessions places a frame in at most one list, so judges running
                                  // at the same time write to different frames and need no lock;
                                  // what they share here, they take as const.
                                  SessionJudge(sessions[i], settings, zenithOf, culture).Judge();
                              }
                          });
    });
}

} // namespace halvorn
