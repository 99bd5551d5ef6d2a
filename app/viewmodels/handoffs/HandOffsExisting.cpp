/*
 * Finds the stacks a workflow could reuse for a target and gives them as text lines or as file
 * paths. ForEachWorkflowStack does the search for both: it takes the target's sources, groups
 * them, builds each group's key and passes on the entries whose file still exists. Its two callers
 * differ only in the sink, so the lines shown and the files used come from the same search.
 * Nothing is stacked or stored here.
 */
#include "viewmodels/handoffs/HandOffsPanel.h"

#include "measure/FrameResult.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/StackEntries.h"

#include <QDateTime>
#include <QLocale>

#include <filesystem>
#include <map>
#include <system_error>

namespace halvorn::app {
namespace {

// Sessions grouped by filter role, the groups in order of first appearance; sessions without a role left out.
std::vector<std::vector<const SessionFacts*>> ByRole(const std::vector<const SessionFacts*>& sessions,
                                                     const SessionFilters& filters) {
    // The map sorts by letter, so the order of first appearance is kept apart: sessions with the
    // roles S, H, S give the groups S, S and then H, though H comes first in the map. A group is
    // created together with its first session, so callers may use front().
    std::vector<char> order;
    std::map<char, std::vector<const SessionFacts*>> groups;
    for (const SessionFacts* session : sessions) {
        if (const auto role = filters.RoleOf(*session)) {
            if (!groups.contains(*role)) {
                order.push_back(*role);
            }
            groups[*role].push_back(session);
        }
    }
    std::vector<std::vector<const SessionFacts*>> result;
    for (const char role : order) {
        result.push_back(groups[role]);
    }
    return result;
}

} // namespace

std::string HandOffsPanel::WorkflowStackKey(const std::vector<const SessionFacts*>& sessions) const {
    // The key is made of the joined key, the path of the first joined frame (empty without frames)
    // and the suffix of the remembered frame set. Each part must agree with the key the stack was
    // stored under, or the lookup misses it and the stack counts as not there.
    const SessionFacts joined = JoinNights(sessions);
    const std::string first = joined.Frames.empty() ? std::string() : joined.Frames.front()->Path;
    return StackEntries::StackKey(joined.Key, first) + StackFrameSets::KeySuffix(WorkflowSetOf(joined));
}

std::string HandOffsPanel::StackLine(const StackEntry& entry) {
    const std::string allSuffix = StackFrameSets::KeySuffix(StackFrameSets::All);
    // Created counts whole seconds, which is what fromSecsSinceEpoch takes; the text is in local
    // time.
    const QDateTime created = QDateTime::fromSecsSinceEpoch(entry.Created.time_since_epoch().count());
    std::string line = std::to_string(entry.Frames) + " " +
                       (entry.Key.ends_with(allSuffix) ? "frames, rejected ones too" : "good frames") + ", made " +
                       QLocale().toString(created, QStringLiteral("MMM d, HH:mm")).toStdString();
    // The warning starts at 4 frames and below: a stack of 4 carries it, one of 5 does not.
    if (entry.Frames <= 4) {
        line += "  \u26a0 too few to take satellite trails out";
    }
    return line;
}

void HandOffsPanel::ForEachWorkflowStack(const std::vector<SessionFacts>& facts,
                                         const std::optional<std::string>& target,
                                         const std::vector<std::string>& panelTargets, const StoredStackSink& sink) {
    StackStore* store = m_needs.Stacks ? m_needs.Stacks() : nullptr;
    const auto sources = WorkflowSourcesOf(facts, target, panelTargets);
    if (!sources || store == nullptr) {
        return;
    }
    const SessionFilters filters = Filters();
    // A key without an entry and an entry whose file is gone are both passed over silently. The
    // sink gets a reference to a local entry, valid only during the call, so it must copy what it
    // keeps.
    const auto visit = [&](const std::vector<const SessionFacts*>& sessions, const StoredStackPlace& place) {
        const auto entry = store->Find(WorkflowStackKey(sessions));
        std::error_code error;
        if (entry && std::filesystem::exists(entry->Path, error)) {
            sink(place, JoinNights(sessions).Filter, *entry);
        }
    };
    // With two or more panels, the stacks are looked up per panel and role, and the return leaves
    // out the whole-target and camera stacks. A single panel is treated like an ordinary target.
    if (sources->Panels.size() > 1) {
        for (const SiblingPanel& panel : sources->Panels) {
            for (const auto& group : ByRole(panel.Sessions, filters)) {
                visit(group, {.Panel = panel.Name, .Role = filters.RoleOf(*group.front())});
            }
        }
        return;
    }
    for (const auto& group : ByRole(sources->Sessions, filters)) {
        visit(group, {.Role = filters.RoleOf(*group.front())});
    }
    // The numbers 0, 1 and 2 become CameraKind, which ExistingWorkflowFiles reads back to choose
    // the file's slot; both places must change together.
    const std::pair<const std::vector<const SessionFacts*>*, int> cameras[] = {
        {&sources->Broadband, 0}, {&sources->HaOiii, 1}, {&sources->SiiOiii, 2}};
    for (const auto& [camera, dualBand] : cameras) {
        if (!camera->empty()) {
            visit(*camera, {.CameraKind = dualBand});
        }
    }
}

std::vector<std::string> HandOffsPanel::ExistingWorkflowStacks(const std::vector<SessionFacts>& facts,
                                                               const std::optional<std::string>& target,
                                                               const std::vector<std::string>& panelTargets) {
    std::vector<std::string> lines;
    ForEachWorkflowStack(facts, target, panelTargets,
                         [&](const StoredStackPlace& place, const std::string& filter, const StackEntry& entry) {
                             const std::string prefix = place.Panel ? *place.Panel + " \u00b7 " : std::string();
                             lines.push_back(prefix + filter + ": " + StackLine(entry));
                         });
    return lines;
}

FileWorkflowInputs::Files HandOffsPanel::ExistingWorkflowFiles(const std::vector<SessionFacts>& facts,
                                                               const std::optional<std::string>& target,
                                                               const std::vector<std::string>& panelTargets) {
    FileWorkflowInputs::Files files;
    ForEachWorkflowStack(facts, target, panelTargets,
                         [&](const StoredStackPlace& place, const std::string&, const StackEntry& entry) {
                             // The panel test must come first, because a panel's place has a role
                             // too and would otherwise land in Stacks, each panel overwriting the
                             // one before. Panels without a stored stack leave no gap: with the
                             // first and third of three panels stored for a role, its list has two
                             // paths, so a position does not tell the panel.
                             if (place.Panel && place.Role) {
                                 files.Panels[*place.Role].push_back(entry.Path);
                             } else if (place.Role) {
                                 files.Stacks[*place.Role] = entry.Path;
                             } else if (place.CameraKind == 0) {
                                 files.Camera = entry.Path;
                             } else if (place.CameraKind == 1) {
                                 files.DualBand = entry.Path;
                             } else if (place.CameraKind == 2) {
                                 files.DualBandSii = entry.Path;
                             }
                         });
    return files;
}

} // namespace halvorn::app
