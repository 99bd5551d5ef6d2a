/*
 * Works out which colour pictures a set of scanned sessions can give, and how many frames each
 * red, green or blue stack should take so that their depths match. Sessions are first grouped by
 * target; within a group the frames of all sessions of one role are added up, and the roles with
 * enough of them decide the palettes. For and Shortfalls share that grouping and threshold, so a
 * target gets either options from the one or, at most, a reason from the other. The matching works
 * later on a chosen option and takes good frames in one fixed order, sharpest first.
 */
#include "workflow/ColourOptions.h"

#include "catalog/TargetText.h"
#include "common/NanOrder.h"
#include "measure/FrameResult.h"
#include "workflow/SessionFilters.h"

#include <algorithm>
#include <cmath>

namespace halvorn {

namespace {

constexpr int EnoughUsableFrames = 2;
// Stands in for a star width that was not measured, large enough to put such a frame behind those
// with ordinary widths.
constexpr double UnmeasuredFwhm = 99;
constexpr double EllipticityWeight = 0.5;
// Depths within 5 % of the weakest role's count as matched already.
constexpr double MatchedDepthRatio = 1.05;
// Floor for a capped stack, and also the number of good frames each role needs before any matching
// is done.
constexpr int FewestMatchedFrames = 2;

// The sessions of one target. The pointers are borrowed from the caller's list, and the name keeps
// the spelling of the first session met.
struct Group {
    std::string Name{};
    std::vector<const SessionFacts*> Sessions{};
};

// The good frames of a session in capping order (ties keep the session's order).
std::vector<const FrameResult*> GoodInCappingOrder(const SessionFacts& session) {
    std::vector<const FrameResult*> good;
    for (const FrameResult* frame : session.Frames) {
        if (frame->Verdict == "good") {
            good.push_back(frame);
        }
    }
    std::stable_sort(good.begin(), good.end(), [](const FrameResult* a, const FrameResult* b) {
        return ColourOptions::CapSharpness(*a) < ColourOptions::CapSharpness(*b);
    });
    return good;
}

// The distinct red, green and blue letters of a palette, in its own order; other roles are never
// matched in depth.
std::string MatchedRoles(ColourPalette palette) {
    std::string roles;
    for (const char role : Palettes::Roles(palette)) {
        if ((role == 'R' || role == 'G' || role == 'B') && roles.find(role) == std::string::npos) {
            roles += role;
        }
    }
    return roles;
}

// The frames of a role that reach the weakest role's sum m of squared star SNRs, the next one taken when it lands
// closer to m in SNR.
int FramesReaching(const std::vector<double>& squared, double m) {
    // With m = 250 and frames of 100 each, two give 200 and a third would give 300. In SNR that is
    // 14.1 or 17.3 against 15.8, so the third is nearer and 3 is returned; with m = 240 (15.5) it
    // stays at 2.
    std::size_t i = 0;
    double u = 0;
    while (i < squared.size() && u + squared[i] <= m) {
        u += squared[i];
        ++i;
    }
    if (i < squared.size() &&
        std::abs(std::sqrt(u + squared[i]) - std::sqrt(m)) < std::abs(std::sqrt(u) - std::sqrt(m))) {
        ++i;
    }
    return static_cast<int>(i);
}

// The sessions with a usable frame, by target (trimmed, compared ignoring case, in the order first met).
std::vector<Group> GroupsOf(const std::vector<const SessionFacts*>& sessions) {
    std::vector<Group> groups;
    for (const SessionFacts* session : sessions) {
        // Skipped before grouping, so a target without any usable frame gets no group, and a
        // filter without one is not reported as short.
        if (SessionFilters::UsableFrames(*session) < 1) {
            continue;
        }
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group& g) { return SameName(g.Name, session->Target); });
        if (group == groups.end()) {
            groups.push_back({.Name = std::string(TargetText::Trim(session->Target))});
            group = std::prev(groups.end());
        }
        group->Sessions.push_back(session);
    }
    return groups;
}

} // namespace

// Collects per target the roles that have any usable frame (seen) and those that have enough of
// them, then asks for the palettes of both sets. Only a target that gains a palette from the first
// and none from the second is reported.
std::vector<ColourShortfall> ColourOptions::Shortfalls(const std::vector<const SessionFacts*>& sessions,
                                                       const SessionFilters& filters) {
    std::vector<ColourShortfall> shortfalls;
    for (const Group& group : GroupsOf(sessions)) {
        std::string seen;
        std::string enough;
        std::string few;
        for (const SessionFacts* session : group.Sessions) {
            const auto role = filters.RoleOf(*session);
            if (!role || seen.find(*role) != std::string::npos) {
                continue;
            }
            seen += *role;
            int usable = 0;
            for (const SessionFacts* other : group.Sessions) {
                // Adds up over all the target's sessions of this role, so two nights with one
                // usable frame each are enough.
                if (filters.RoleOf(*other) == role) {
                    usable += SessionFilters::UsableFrames(*other);
                }
            }
            if (usable >= EnoughUsableFrames) {
                enough += *role;
                continue;
            }
            const std::string name = session->Filter.empty() ? std::string(1, *role) : session->Filter;
            few += (few.empty() ? "" : ", ") + name + " has " + std::to_string(usable);
        }
        std::vector<ColourPalette> held = Palettes::Available(seen);
        // With red 5, green 4 and blue 1 the filters would make an RGB picture but the counts do
        // not, so the target is reported with blue as the short one. If another palette can
        // already be made, nothing is said.
        if (few.empty() || held.empty() || !Palettes::Available(enough).empty()) {
            continue;
        }
        shortfalls.push_back({.Target = group.Name,
                              .Palettes = std::move(held),
                              .Reason = "A color picture needs at least " + std::to_string(EnoughUsableFrames) +
                                        " usable frames of each filter: " + few + "."});
    }
    return shortfalls;
}

// Gives each role of a target one joined session, then makes an option for every palette those
// roles allow.
std::vector<ColourPictureOption> ColourOptions::For(const std::vector<const SessionFacts*>& sessions,
                                                    const SessionFilters& filters) {
    std::vector<ColourPictureOption> options;
    for (const Group& group : GroupsOf(sessions)) {
        std::string roles;
        std::map<char, SessionFacts> roleSessions;
        for (const SessionFacts* session : group.Sessions) {
            const auto role = filters.RoleOf(*session);
            // A role is handled once, at its first session: either it is in roles already, or its
            // placeholder in roleSessions marks it as too thin.
            if (!role || roles.find(*role) != std::string::npos || roleSessions.contains(*role)) {
                continue;
            }
            std::vector<const SessionFacts*> ofRole;
            int usable = 0;
            for (const SessionFacts* other : group.Sessions) {
                if (filters.RoleOf(*other) == role) {
                    ofRole.push_back(other);
                    usable += SessionFilters::UsableFrames(*other);
                }
            }
            if (usable < EnoughUsableFrames) {
                // The empty entry is never read as a session, because the palettes below are
                // chosen from roles, which this letter does not enter.
                roleSessions.emplace(*role, SessionFacts{}); // seen and dropped
                continue;
            }
            roles += *role;
            roleSessions.insert_or_assign(*role, JoinNights(ofRole));
        }
        for (const ColourPalette palette : Palettes::Available(roles)) {
            auto chosen = std::make_shared<std::map<char, SessionFacts>>();
            for (const char role : Palettes::Roles(palette)) {
                // Copied rather than moved, since one role can serve several palettes of the
                // target. The at call relies on Available returning just palettes whose roles are
                // all in the string it was given.
                chosen->emplace(role, roleSessions.at(role));
            }
            options.push_back({.Palette = palette, .Target = group.Name, .Sessions = std::move(chosen)});
        }
    }
    return options;
}

double ColourOptions::CapSharpness(const FrameResult& frame) {
    const double fwhm = frame.StarFwhm() > 0 ? frame.StarFwhm() : UnmeasuredFwhm;
    return fwhm * (1 + EllipticityWeight * std::max(0.0, frame.CoherentEllip));
}

// Compares the roles by the sum of their squared star SNRs, as the SNR of a stack grows with the
// root of that sum, and caps the deeper ones near the smallest. A role missing from the map takes
// all its good frames.
std::map<char, int> ColourOptions::MatchedFrameCounts(const ColourPictureOption& option) {
    const std::string roles = MatchedRoles(option.Palette);
    if (roles.size() < 2 || !option.Sessions) {
        return {};
    }
    std::vector<std::vector<const FrameResult*>> frames;
    for (const char role : roles) {
        const auto found = option.Sessions->find(role);
        if (found == option.Sessions->end()) {
            return {};
        }
        frames.push_back(GoodInCappingOrder(found->second));
        if (frames.back().size() < static_cast<std::size_t>(FewestMatchedFrames)) {
            return {};
        }
    }
    std::map<char, int> counts;
    // True when in any role fewer than half the good frames have an SNR: 2 of 5 is too few, 2 of 4
    // is enough. Frame counts are then matched instead, so 48, 30 and 36 frames cap the first and
    // last at 30.
    const bool fewSnrs = std::any_of(frames.begin(), frames.end(), [](const auto& list) {
        const auto measured =
            std::count_if(list.begin(), list.end(), [](const FrameResult* frame) { return frame->StarSnr() > 0; });
        return static_cast<std::size_t>(measured) * 2 < list.size();
    });
    if (fewSnrs) {
        std::size_t fewest = frames.front().size();
        for (const auto& list : frames) {
            fewest = std::min(fewest, list.size());
        }
        for (std::size_t r = 0; r < roles.size(); ++r) {
            if (frames[r].size() > fewest) {
                counts[roles[r]] = static_cast<int>(fewest);
            }
        }
        return counts;
    }
    std::vector<std::vector<double>> squared(roles.size());
    std::vector<double> totals(roles.size(), 0);
    for (std::size_t r = 0; r < roles.size(); ++r) {
        std::vector<double> positive;
        for (const FrameResult* frame : frames[r]) {
            if (frame->StarSnr() > 0) {
                positive.push_back(frame->StarSnr());
            }
        }
        std::sort(positive.begin(), positive.end(), NanOrder{});
        // The list cannot be empty: each role has at least 2 frames here, and at least half of
        // them are measured.
        const double median = positive[positive.size() / 2];
        for (const FrameResult* frame : frames[r]) {
            // An unmeasured frame counts as a typical one of its role; as 0 it would make the role
            // look shallower than it is.
            const double snr = frame->StarSnr() > 0 ? frame->StarSnr() : median;
            squared[r].push_back(snr * snr);
            totals[r] += snr * snr;
        }
    }
    const double m = *std::min_element(totals.begin(), totals.end());
    for (std::size_t r = 0; r < roles.size(); ++r) {
        // Sums of 110 and 100 differ by a factor of 1.049 in SNR and are left alone; 120 and 100
        // give 1.095 and are capped. The weakest role has a ratio of 1 and so is never capped.
        if (std::sqrt(totals[r] / m) < MatchedDepthRatio) {
            continue;
        }
        const int taken = std::max(FramesReaching(squared[r], m), FewestMatchedFrames);
        if (taken < static_cast<int>(frames[r].size())) {
            counts[roles[r]] = taken;
        }
    }
    return counts;
}

std::optional<std::string> ColourOptions::MatchedFramesDetail(const ColourPictureOption& option) {
    const auto counts = MatchedFrameCounts(option);
    if (counts.empty()) {
        return std::nullopt;
    }
    std::string detail;
    for (const char role : MatchedRoles(option.Palette)) {
        // The at call cannot fail: counts is filled only after every matched role was found in the
        // sessions.
        const SessionFacts& session = option.Sessions->at(role);
        if (!detail.empty()) {
            detail += " \u00b7 ";
        }
        detail += session.Filter + " " + std::to_string(GoodInCappingOrder(session).size());
        if (const auto capped = counts.find(role); capped != counts.end()) {
            detail += " \u2192 " + std::to_string(capped->second);
        }
    }
    return detail;
}

} // namespace halvorn
