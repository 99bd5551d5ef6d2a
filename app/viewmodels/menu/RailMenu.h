#pragma once

#include "viewmodels/menu/MenuModel.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace halvorn::app {

class RailNode;
class SessionGroup;
class TargetPlan;

// The menu of a rail line (a right click on it): a heading with the line's label, the stack entries of its
// sessions, for a line of a single target when to shoot that target again (or the note of what its headers lack),
// and the mosaic stitcher once the scan holds two targets. Built each time it opens, from the state of that moment.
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
    };

    static constexpr auto PlanText = "When to shoot it again…";
    static constexpr auto MosaicText = "Mosaic Stitcher…";

    static std::vector<MenuItem> Items(RailNode& node, const Needs& needs);
    // The targets of the line's sessions, trimmed and told apart ignoring case, in the order met.
    static std::vector<QString> TargetsOf(const RailNode& node);
    // The same over any sessions.
    static std::vector<QString> TargetsOf(const std::vector<SessionGroup*>& sessions);
};

} // namespace halvorn::app
