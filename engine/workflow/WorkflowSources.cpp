/*
 * Filters one list of scanned sessions by target name, filter role and mosaic base name to work
 * out what a workflow can start from. Find settles the target first, gathers its sessions, derives
 * the roles from them and then adds roles that sibling panels supply. Sessions are passed on as
 * pointers, so they must outlive the results. Name matching goes through SameName, while
 * TargetsToJoin also looks for names contained in one another.
 */
#include "workflow/WorkflowSources.h"

#include "catalog/MosaicBaseName.h"
#include "catalog/TargetText.h"
#include "colour/FilterRole.h"
#include "common/AsciiCase.h"
#include "workflow/SessionFilters.h"

#include <algorithm>
#include <functional>

namespace halvorn {

namespace {

constexpr int EnoughUsableFrames = 2;
constexpr std::string_view PanelRoleOrder = "LRGBHOS";

// Frames add up across sessions, so two nights with one usable frame each reach the minimum of 2.
int UsableOf(const std::vector<const SessionFacts*>& sessions, char role, const SessionFilters& filters) {
    int usable = 0;
    for (const SessionFacts* session : sessions) {
        if (filters.RoleOf(*session) == role) {
            usable += SessionFilters::UsableFrames(*session);
        }
    }
    return usable;
}

// Sessions with a usable frame grouped by trimmed target (ignoring case), the groups ordered by name.
std::vector<SiblingPanel> PanelsOf(const std::vector<const SessionFacts*>& scanned,
                                  const std::function<bool(const SessionFacts&)>& belongs) {
    std::vector<SiblingPanel> panels;
    for (const SessionFacts* session : scanned) {
        // Sessions without a usable frame are dropped here, so a panel is never created empty.
        if (SessionFilters::UsableFrames(*session) < 1 || !belongs(*session)) {
            continue;
        }
        auto panel = std::find_if(panels.begin(), panels.end(),
                                  [&](const SiblingPanel& p) { return SameName(p.Name, session->Target); });
        // The first session met gives the panel its name; later spellings that SameName accepts
        // join it.
        if (panel == panels.end()) {
            panels.push_back({.Name = std::string(TargetText::Trim(session->Target))});
            // push_back may move the vector's storage, so the iterator from the search is no
            // longer valid and is taken again.
            panel = std::prev(panels.end());
        }
        panel->Sessions.push_back(session);
    }
    std::stable_sort(panels.begin(), panels.end(),
                     [](const SiblingPanel& a, const SiblingPanel& b) { return LessIgnoringCase(a.Name, b.Name); });
    return panels;
}

} // namespace

std::vector<SiblingPanel> WorkflowSourcing::MosaicSiblingPanels(const std::string& target,
                                                               const std::vector<std::string>& panelTargets,
                                                               const std::vector<const SessionFacts*>& scanned) {
    if (panelTargets.size() > 1) {
        auto panels = PanelsOf(scanned, [&](const SessionFacts& session) {
            return std::any_of(panelTargets.begin(), panelTargets.end(),
                               [&](const std::string& name) { return SameName(name, session.Target); });
        });
        // Named targets that yield fewer than two panels with usable frames are not an answer yet;
        // the search by base name below gets its turn.
        if (panels.size() > 1) {
            return panels;
        }
    }
    const std::string base = BaseMosaicTargetName(target);
    // Without this exit an empty base would be compared with the empty bases of other sessions and
    // could group unrelated targets.
    if (base.empty()) {
        return {};
    }
    auto panels = PanelsOf(
        scanned, [&](const SessionFacts& session) { return SameName(BaseMosaicTargetName(session.Target), base); });
    return panels.size() > 1 ? panels : std::vector<SiblingPanel>{};
}

std::optional<WorkflowSources> WorkflowSourcing::Find(const std::optional<std::string>& target,
                                                      const std::vector<std::string>& panelTargets,
                                                      const std::optional<std::string>& selectedTarget,
                                                      const std::vector<const SessionFacts*>& scanned,
                                                      const SessionFilters& filters) {
    std::optional<std::string> name = target;
    // A target that is present but blank still counts as given; the fallbacks run only when there
    // is none at all.
    if (!name) {
        const auto firstNamed = std::find_if(panelTargets.begin(), panelTargets.end(),
                                             [](const std::string& t) { return !TargetText::Trim(t).empty(); });
        name = firstNamed != panelTargets.end() ? std::optional(*firstNamed) : selectedTarget;
    }
    if (!name) {
        return std::nullopt;
    }
    WorkflowSources sources{.Target = std::string(TargetText::Trim(*name))};
    // Null means the target is in no joined list, and sessions are then matched by its own name
    // alone.
    const std::vector<std::string>* joined = filters.JoinedListFor(sources.Target);
    for (const SessionFacts* session : scanned) {
        const bool ofTarget = joined != nullptr
                                  ? std::any_of(joined->begin(), joined->end(),
                                                [&](const std::string& t) { return SameName(t, session->Target); })
                                  : SameName(session->Target, sources.Target);
        if (ofTarget) {
            sources.Sessions.push_back(session);
        }
    }
    for (const SessionFacts* session : sources.Sessions) {
        const auto role = filters.RoleOf(*session);
        // The role is counted over all gathered sessions, so its first session already decides
        // whether it is added. The search in Roles keeps each letter single, and the letters end
        // up in the order their roles first appear. Sessions without a role add nothing.
        if (role && sources.Roles.find(*role) == std::string::npos &&
            UsableOf(sources.Sessions, *role, filters) >= EnoughUsableFrames) {
            sources.Roles += *role;
        }
    }
    // Runs after the target's own roles are known, because panel roles are appended behind them.
    sources.Panels = MosaicSiblingPanels(sources.Target, panelTargets, scanned);
    if (sources.Panels.size() > 1) {
        for (const char role : PanelRoleOrder) {
            // Each panel must reach the minimum by itself: with 5, 2 and 1 usable frames in three
            // panels the count is 2 and the role is taken, while 5, 1 and 1 give 1 and it is not.
            const auto enough = std::count_if(sources.Panels.begin(), sources.Panels.end(), [&](const SiblingPanel& p) {
                return UsableOf(p.Sessions, role, filters) >= EnoughUsableFrames;
            });
            if (enough > 1) {
                sources.PanelRoles += role;
                // A role the target's own sessions already gave is still listed in PanelRoles but
                // not repeated in Roles.
                if (sources.Roles.find(role) == std::string::npos) {
                    sources.Roles += role;
                }
            }
        }
    }
    // The camera groups are drawn from the target's own and joined sessions; sessions found only
    // through sibling panels are not in them.
    sources.Broadband = filters.BroadbandCameraSessions(sources.Sessions);
    sources.HaOiii = filters.DualBandHaOiiiSessions(sources.Sessions);
    sources.SiiOiii = filters.DualBandSiiOiiiSessions(sources.Sessions);
    return sources;
}

std::vector<std::string> WorkflowSourcing::TargetsToJoin(const std::string& target,
                                                         const std::vector<const SessionFacts*>& scanned) {
    // One or two characters would be contained in too many unrelated names to mean a resemblance.
    constexpr std::size_t shortestName = 3;
    const std::string own = FilterRole::Compact(target);
    std::vector<std::string> names;
    for (const SessionFacts* session : scanned) {
        const std::string name(TargetText::Trim(session->Target));
        // Checking the names already collected keeps a target with many sessions from being listed
        // more than once.
        if (SessionFilters::UsableFrames(*session) < 1 || SameName(name, target) ||
            std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, name); })) {
            continue;
        }
        const std::string norm = FilterRole::Compact(name);
        // Containment is tested both ways, since either name may be the longer one: M31 finds "M31
        // Core", and "M31 Core" finds M31.
        if (own.size() >= shortestName && norm.size() >= shortestName &&
            (own.find(norm) != std::string::npos || norm.find(own) != std::string::npos)) {
            names.push_back(name);
        }
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return LessIgnoringCase(a, b); });
    return names;
}

// The filter part keeps apart the sets of one target: base name M31 with filter Ha gives "M31|HA".
std::string WorkflowSourcing::WorkflowSetKey(const SessionFacts& session) {
    return ToAsciiUpper(TargetText::Trim(BaseMosaicTargetName(session.Target))) + "|" +
           ToAsciiUpper(TargetText::Trim(session.Filter));
}

} // namespace halvorn
