#pragma once

#include "viewmodels/menu/MenuModel.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace halvorn::app {

class MenuBuilder;
class RailNode;
class SessionGroup;
class TargetPlan;

// The menu of a rail line (a right click on it): a heading with the line's label, the stack entries of its
// sessions, the colour pictures they can make, the workflows of its target (alone, joined with a target of a similar name, or as a mosaic of its
// panels), for a line of a single target when to shoot that target again (or the note of what its headers lack),
// and the mosaic stitcher once the scan holds two targets. When the right click lands on one of several picked
// lines, a smaller menu offers the workflows of all their targets as one. Built each time it opens, from the state
// of that moment.
class RailMenu {
public:
    struct Needs {
        // The stack section of the line as entries (the stack card's SessionMenu) and carrying one out (its Act).
        std::function<QVariantList(RailNode&)> StackEntries;
        std::function<void(const QVariantMap&)> ActOnStackEntry;
        // The target's plan (none when its frames lack the site or the position) and its window opened.
        std::function<std::shared_ptr<TargetPlan>(const QString& target)> PlanFor;
        std::function<void(std::shared_ptr<TargetPlan>)> OpenPlan;
        // How many targets the scan found (told apart ignoring case), and the mosaic stitcher opened empty.
        std::function<std::size_t()> ScannedTargetCount;
        std::function<void()> OpenMosaic;
        // What the workflows section reads of the line's sessions: a colour picture can be made of them, they hold
        // colour-camera frames; whether the targets are panels of one mosaic (one base name, two panels or more).
        std::function<bool(const std::vector<SessionGroup*>&)> OffersColour;
        std::function<bool(const std::vector<SessionGroup*>&)> HasCameraFrames;
        // Why the sessions make no colour picture although their filters would give one; empty otherwise. Their
        // "Workflows…" is then shown disabled with it.
        std::function<QString(const std::vector<SessionGroup*>&)> ColourKeptBack{};
        std::function<bool(const std::vector<QString>& targets)> FormsMosaic;
        // Adds the "Color picture" section of the colour pictures these sessions can make (nothing when none).
        std::function<void(MenuBuilder&, const std::vector<SessionGroup*>&)> ColourSection{};
        // The scanned targets of similar names that can be processed with this one, ordered by name.
        std::function<std::vector<QString>(const QString& target)> TargetsToJoin;
        // Opens the workflow window for the target, these targets processed as one (none: the target alone).
        std::function<void(const QString& target, std::optional<std::vector<QString>> joined)> OpenWorkflows;
    };

    static constexpr auto PlanText = "When to shoot it again…";
    static constexpr auto MosaicText = "Mosaic Stitcher…";
    static constexpr auto WorkflowsText = "Workflows…";
    // At most this many similar targets are offered to be processed with the line's.
    static constexpr std::size_t JoinOffers = 5;

    static std::vector<MenuItem> Items(RailNode& node, const Needs& needs);
    // The menu of several picked lines (the right-clicked one among them): their targets' workflows as one target,
    // or the note that they are of one target. Only OpenWorkflows of the needs serves.
    static std::vector<MenuItem> PickedItems(const std::vector<RailNode*>& picked, const Needs& needs);
    // The targets of the line's sessions, trimmed and told apart ignoring case, in the order met.
    static std::vector<QString> TargetsOf(const RailNode& node);
    // The same over any sessions.
    static std::vector<QString> TargetsOf(const std::vector<SessionGroup*>& sessions);
};

} // namespace halvorn::app
