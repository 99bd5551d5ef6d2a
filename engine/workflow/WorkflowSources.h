#pragma once

#include "workflow/SessionFacts.h"

#include <optional>
#include <string>
#include <vector>

namespace halvorn {

class SessionFilters;

// One panel of a mosaic: its target name and its sessions with usable frames, in session-list order.
struct SiblingPanel {
    std::string Name{};
    std::vector<const SessionFacts*> Sessions{};

    bool operator==(const SiblingPanel&) const = default;
};

// What a target offers a workflow before its window opens: its sessions (those of every joined target when it is
// one of them), the role letters with enough frames, its colour-camera sessions and the sibling panels of its mosaic.
// The sessions point into the list they were found in.
struct WorkflowSources {
    std::string Target{};
    std::vector<const SessionFacts*> Sessions{};
    std::string Roles{}; // role letters in order of insertion, the panel roles last
    std::vector<const SessionFacts*> Broadband{};
    std::vector<SiblingPanel> Panels{}; // empty unless at least two panels were found
    std::string PanelRoles{};          // roles at least two panels give enough frames for, in "LRGBHOS" order
    std::vector<const SessionFacts*> HaOiii{};
    std::vector<const SessionFacts*> SiiOiii{};
};

namespace WorkflowSourcing {

// The sources of a target; without one, of the first non-blank panel target, else of the selected frame's target;
// none when there is still none.
std::optional<WorkflowSources> Find(const std::optional<std::string>& target,
                                    const std::vector<std::string>& panelTargets,
                                    const std::optional<std::string>& selectedTarget,
                                    const std::vector<const SessionFacts*>& scanned, const SessionFilters& filters);

// The panels of the mosaic the target belongs to: the panel targets the mosaic window names when they give two
// panels or more, else every scanned target with the same base name; empty unless at least two panels are found.
std::vector<SiblingPanel> MosaicSiblingPanels(const std::string& target, const std::vector<std::string>& panelTargets,
                                             const std::vector<const SessionFacts*>& scanned);

// The other scanned targets (with a usable frame) whose names resemble the target's: the letters and digits of one,
// at least 3 of them, contain the other's. Each once, ordered by name ignoring case; the target itself left out.
std::vector<std::string> TargetsToJoin(const std::string& target, const std::vector<const SessionFacts*>& scanned);

// The key a target and filter remember their workflow frame set under: base target name and filter, trimmed and
// upper-cased, joined by "|"; shared by every night, exposure and panel.
std::string WorkflowSetKey(const SessionFacts& session);

} // namespace WorkflowSourcing
} // namespace halvorn
