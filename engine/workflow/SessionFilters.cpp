/*
 * Decides what kind of filter a session was taken through and picks the sessions of the best
 * colour-camera filter. A type stored for the target and filter goes before what the filter's name
 * suggests, and targets joined together share their stored types. The three session pickers differ
 * only in the test they hand to the common grouping, which ranks filters by usable frames.
 */
#include "workflow/SessionFilters.h"

#include "catalog/MosaicBaseName.h"
#include "catalog/TargetText.h"
#include "colour/FilterRole.h"
#include "measure/FrameResult.h"

#include <algorithm>

namespace halvorn {

namespace {

// Frames measured on the 2x2-binned plane are raw Bayer frames.
constexpr int BayerAnalysisBin = 2;
// Counted over all sessions of a filter together: two sessions with one usable frame each are
// enough.
constexpr int EnoughUsableFrames = 2;

} // namespace

SessionFilters::SessionFilters(TypeLookup storedType, std::vector<std::string> joinedTargets)
    : m_storedType(std::move(storedType)), m_joinedTargets(std::move(joinedTargets)) {}

int SessionFilters::UsableFrames(const SessionFacts& session) {
    return static_cast<int>(std::count_if(session.Frames.begin(), session.Frames.end(), [](const FrameResult* frame) {
        // Only the verdict "bad" excludes a frame; one with any other verdict, or an empty one,
        // counts.
        return frame->IsLightFrame() && !frame->Error && frame->Verdict != "bad";
    }));
}

bool SessionFilters::IsColourSession(const SessionFacts& session) {
    return std::any_of(session.Frames.begin(), session.Frames.end(), [](const FrameResult* frame) {
        return frame->IsLightFrame() && frame->AnalysisBin == BayerAnalysisBin;
    });
}

const std::vector<std::string>* SessionFilters::JoinedListFor(std::string_view target) const {
    // A list of fewer than two names joins nothing, so the target is then looked up alone.
    if (m_joinedTargets.size() < 2) {
        return nullptr;
    }
    const bool joined = std::any_of(m_joinedTargets.begin(), m_joinedTargets.end(),
                                    [&](const std::string& name) { return SameName(name, target); });
    return joined ? &m_joinedTargets : nullptr;
}

std::optional<int> SessionFilters::ChosenFilterType(const SessionFacts& session) const {
    if (!IsColourSession(session) || !m_storedType) {
        return std::nullopt;
    }
    if (const auto* joined = JoinedListFor(session.Target)) {
        // The first name in list order with a stored type decides, even when the session's own
        // target has another one stored.
        for (const std::string& name : *joined) {
            if (auto type = m_storedType(BaseMosaicTargetName(name), session.Filter)) {
                return type;
            }
        }
        return std::nullopt;
    }
    return m_storedType(BaseMosaicTargetName(session.Target), session.Filter);
}

int SessionFilters::DualBandKindOf(const SessionFacts& session) const {
    if (const auto chosen = ChosenFilterType(session)) {
        // A stored NotDualBand is an answer as well and keeps the filter's name from being
        // consulted.
        return *chosen;
    }
    return FilterRole::DualBandOf(session.Filter, IsColourSession(session));
}

int SessionFilters::FilterTypeOf(const SessionFacts& session) const {
    const int kind = DualBandKindOf(session);
    // A stored type may be any number; whatever is not one of the two dual-band kinds is reported
    // as NotDualBand.
    return kind == FilterRole::HaOiii || kind == FilterRole::SiiOiii ? kind : FilterRole::NotDualBand;
}

std::optional<char> SessionFilters::RoleOf(const SessionFacts& session) const {
    // Any stored type, NotDualBand included, removes the role the name would give. A session
    // stored as NotDualBand therefore passes both tests of BroadbandCameraSessions, whatever its
    // filter is called.
    if (ChosenFilterType(session)) {
        return std::nullopt;
    }
    return FilterRole::Of(session.Filter, IsColourSession(session));
}

bool SessionFilters::IsNarrowbandFrame(const FrameResult& frame, std::string_view targetName) const {
    const std::string filter = frame.Filter.value_or("");
    if (frame.AnalysisBin == BayerAnalysisBin) {
        if (m_storedType) {
            // Asks for the given target name alone; the joined targets play no part here.
            if (const auto stored = m_storedType(BaseMosaicTargetName(targetName), filter)) {
                return *stored != FilterRole::NotDualBand;
            }
        }
        return FilterRole::DualBandOf(filter, true) != FilterRole::NotDualBand;
    }
    const auto role = FilterRole::Of(filter);
    // A filter without a role compares unequal to all three letters, so the result is false.
    return role == 'H' || role == 'O' || role == 'S';
}

std::vector<const SessionFacts*>
SessionFilters::BestColourFilter(const std::vector<const SessionFacts*>& sessions,
                                 const std::function<bool(const SessionFacts&)>& accepts) const {
    struct Group {
        std::string Filter{};
        std::vector<const SessionFacts*> Sessions{};
        int Usable = 0;
    };
    std::vector<Group> groups;
    for (const SessionFacts* session : sessions) {
        if (!IsColourSession(*session) || !accepts(*session)) {
            continue;
        }
        // Compared with the spelling of the group's first session, ignoring case and outer blanks,
        // so variants of one filter name add up.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group& g) { return SameName(g.Filter, session->Filter); });
        if (group == groups.end()) {
            groups.push_back({.Filter = session->Filter});
            // Adding to the vector may move its elements, so the iterator is taken afresh.
            group = std::prev(groups.end());
        }
        group->Sessions.push_back(session);
        group->Usable += UsableFrames(*session);
    }
    // The stable sort lets the filter met first win a tie, which keeps the choice dependent on the
    // session order alone.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.Usable > b.Usable; });
    // The first group has the most usable frames, so when it falls short no other can qualify.
    if (groups.empty() || groups.front().Usable < EnoughUsableFrames) {
        return {};
    }
    return groups.front().Sessions;
}

std::vector<const SessionFacts*>
SessionFilters::BroadbandCameraSessions(const std::vector<const SessionFacts*>& sessions) const {
    return BestColourFilter(sessions, [this](const SessionFacts& session) {
        return !RoleOf(session) && DualBandKindOf(session) == FilterRole::NotDualBand;
    });
}

std::vector<const SessionFacts*>
SessionFilters::DualBandHaOiiiSessions(const std::vector<const SessionFacts*>& sessions) const {
    return BestColourFilter(
        sessions, [this](const SessionFacts& session) { return DualBandKindOf(session) == FilterRole::HaOiii; });
}

std::vector<const SessionFacts*>
SessionFilters::DualBandSiiOiiiSessions(const std::vector<const SessionFacts*>& sessions) const {
    return BestColourFilter(
        sessions, [this](const SessionFacts& session) { return DualBandKindOf(session) == FilterRole::SiiOiii; });
}

bool SessionFilters::HasCameraFrames(const std::vector<const SessionFacts*>& sessions) const {
    // Each picker applies the minimum of usable frames, so colour sessions that fall below it do
    // not count as camera frames.
    return !BroadbandCameraSessions(sessions).empty() || !DualBandHaOiiiSessions(sessions).empty() ||
           !DualBandSiiOiiiSessions(sessions).empty();
}

std::string FilterTypeName(int kind) {
    switch (kind) {
    case FilterRole::HaOiii:
        return "HaOiii";
    case FilterRole::SiiOiii:
        return "SiiOiii";
    default:
        return "Broadband";
    }
}

} // namespace halvorn
