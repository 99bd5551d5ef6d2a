#pragma once

#include "stores/FilterTypeStore.h"
#include "stores/StackStore.h"
#include "viewmodels/common/LatestWins.h"
#include "viewmodels/common/StoreOpening.h"
#include "viewmodels/handoffs/ColourRun.h"
#include "viewmodels/handoffs/FilterStacks.h"
#include "viewmodels/handoffs/MosaicSourceChoice.h"
#include "viewmodels/handoffs/WorkflowMastersFill.h"
#include "viewmodels/report/planner/TargetPlan.h"
#include "workflow/FileWorkflowInputs.h"
#include "workflow/SessionFacts.h"
#include "workflow/SessionFilters.h"
#include "workflow/WorkflowSources.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn {
class PictureSolver;
struct NumberCulture;
} // namespace halvorn

namespace halvorn::app {

class FilterColours;
class PanelState;
class FrameRow;
class MasterLibrary;
class MastersPanel;
class NightMastersRow;
class NightMastersStore;
class SessionGroup;
class SettingsSaver;
class WorkflowMastersRow;

// What the scan offers the workflow, mosaic and planner windows before any of them opens: each session's filter role
// or colour-camera filter type (the type the user stored for a base target and filter winning over the name), its
// exposure label and base target name, and the targets the user asked to process as one. It reads the scanned
// sessions it is handed and the filter-type table of the scan database, read on the pool as the panel is made (and
// tried again at a later use while it cannot be). UI thread only.
class HandOffsPanel final : public QObject {
    Q_OBJECT
    // The window offers workflows for the selected frame's target.
    Q_PROPERTY(bool HasWorkflows READ HasWorkflows NOTIFY HasWorkflowsChanged)
    // Why the selected frame's target has none although its filters would give a colour picture ("A color
    // picture needs at least 2 usable frames of each filter: G has 1."); empty otherwise.
    Q_PROPERTY(QString WorkflowsReason READ WorkflowsReason NOTIFY HasWorkflowsChanged)

public:
    struct Needs {
        // The scanned sessions, in list order.
        std::function<const std::vector<SessionGroup*>&()> Sessions;
        // The scan database's file; none while there is none. Asked for as the panel is made.
        std::function<std::optional<std::filesystem::path>()> ScanDatabase;
        const NumberCulture& Culture;
        // The selected frame (its session's target is the one to offer first), and whether a scan or a stack runs.
        const PanelState& State;
        // The frame set each workflow set key remembers (1 all frames; anything else or none good frames).
        std::function<std::optional<int>(const std::string& setKey)> RememberedFrameSet;
        // The stack store; none without a scan database.
        std::function<StackStore*()> Stacks;
        // What the filter stacks made on demand need.
        FilterStacks::Needs Stacking;
        // Makes a colour picture without showing it (the Colour panel's run); false when it did not start.
        std::function<bool(ColourRun::Request)> BuildColour;
        // The frame list's light rows and the filters' order, which the planner reads; no plans without them.
        std::function<std::vector<FrameRow*>()> LightRows{};
        const FilterColours* Colours = nullptr;
        // The present moment in universal time; none: the computer's clock.
        std::function<UtcTime()> Now{};
        // The master library and the nights' remembered masters; none without a scan database.
        std::function<MasterLibrary*()> Library{};
        std::function<NightMastersStore*()> NightStore{};
        // The stack card's masters: the search near the lights and the nights' rows with their actions.
        MastersPanel* Masters = nullptr;
        // Where the frame sets chosen for the workflows' stacks are written; none: they are not remembered.
        SettingsSaver* Settings = nullptr;
        // The window's star database, which the workflows' colour steps solve their pictures with; none: they fall
        // back to the stellar locus.
        std::shared_ptr<const PictureSolver> Solver{};
    };

    // One session's filter facts, as the hand-offs and hvvm show them.
    struct FilterFacts {
        std::string Key{};
        std::optional<char> Role{};
        int DualBandKind = 0;
        std::string FilterType{};
        std::string ExposureLabel{};
        std::string BaseName{};

        bool operator==(const FilterFacts&) const = default;
    };

    explicit HandOffsPanel(Needs needs, QObject* parent = nullptr);
    ~HandOffsPanel() override;

    // The scanned sessions as the engine reads them, in list order. The records point into the rows: use them before
    // the sessions are rebuilt.
    std::vector<SessionFacts> SessionFactsOf() const;
    static SessionFacts FactsOf(const SessionGroup& session);
    static std::vector<const SessionFacts*> PointersTo(const std::vector<SessionFacts>& facts);

    // The filter-type table; none while the scan database is not open or cannot be read.
    FilterTypeStore* FilterTypes();
    // The classifications with the stored types and the joined targets.
    SessionFilters Filters();

    // Stores the type for the target's base name and the filter (what the user picks for a colour camera's filter);
    // throws ScanDatabaseError when the table cannot be opened or written.
    void StoreFilterType(const std::string& target, const std::string& filter, CameraFilterType type);
    std::vector<FilterFacts> FilterTypeFacts();

    // What a target offers a workflow (none without a target, see WorkflowSourcing::Find), read from the facts the
    // caller holds (SessionFactsOf); the selected frame's target serves when none is named.
    std::optional<WorkflowSources> WorkflowSourcesOf(const std::vector<SessionFacts>& facts,
                                                     const std::optional<std::string>& target,
                                                     const std::vector<std::string>& panelTargets);
    // Whether the window offers workflows for the selected frame's target: a colour picture can be made, its
    // colour-camera sessions have enough frames, or two of its mosaic panels give a palette's roles.
    bool HasWorkflows(bool hasColourOptions);
    bool HasWorkflows() const { return m_hasWorkflows; }
    QString WorkflowsReason() const { return m_workflowsReason; }
    // Looks again whether workflows are offered, after a change of the colour options, the selection or the work.
    void RefreshWorkflows(bool hasColourOptions);
    // The frame set a session's workflow stack takes: 1 (good and rejected frames) when remembered so, else 0.
    int WorkflowSetOf(const SessionFacts& session) const;
    // The key of the workflow's stack of these sessions (joined over their nights), in its remembered frame set.
    std::string WorkflowStackKey(const std::vector<const SessionFacts*>& sessions) const;
    // One line per stored workflow stack (whose file exists) of the target, by panel and filter, then the colour
    // camera's ("Ha: 20 good frames, made Sep 1, 22:10"); empty without sources or a stack store.
    std::vector<std::string> ExistingWorkflowStacks(const std::vector<SessionFacts>& facts,
                                                    const std::optional<std::string>& target,
                                                    const std::vector<std::string>& panelTargets);
    // The target's stored workflow stacks (whose files exist) as the workflows' inputs: each filter's stack by role,
    // each panel's by role, the colour camera's broadband and dual-band stacks; empty without any.
    FileWorkflowInputs::Files ExistingWorkflowFiles(const std::vector<SessionFacts>& facts,
                                                    const std::optional<std::string>& target,
                                                    const std::vector<std::string>& panelTargets);
    // The stack store; none without a scan database.
    StackStore* Stacks() const { return m_needs.Stacks ? m_needs.Stacks() : nullptr; }
    const std::shared_ptr<const PictureSolver>& Solver() const { return m_needs.Solver; }
    // An existing stack described from its entry alone.
    static std::string StackLine(const StackEntry& entry);
    // The other scanned targets that can be processed with this one (similar names), ordered by name.
    std::vector<std::string> TargetsToJoin(const std::string& target) const;
    // Whether these sessions hold colour-camera frames (broadband or dual-band) enough for a workflow.
    bool HasCameraFrames(const std::vector<SessionGroup*>& sessions);
    // Whether the targets are panels of one mosaic: every one has the same base name (ignoring case) and the scan
    // holds at least two panels of it. False without a target.
    bool FormsMosaic(const std::vector<std::string>& targets) const;

    // The panels the mosaic window can stitch from the scan: per target (by name), its colour-camera stack, its
    // colour pictures and its filters (split by exposure where several were taken), each placed on the sky by a
    // representative frame; then the newest stored stacks of scanned targets not offered already ("Recent & Saved
    // Stacks"); empty without a stack store.
    std::vector<MosaicSourceChoice> MosaicSourceChoices();

    // When the target can be shot again: the plan of its light rows (narrowband as the engine's filter classes say of each row, a colour camera's by the type stored for its filter) at the
    // present moment, or at `now`; none when its frames do not give the site and the position. The last plan is
    // kept, so asking again within the hour for the same frames is free.
    std::shared_ptr<TargetPlan> PlanFor(const QString& target, std::optional<UtcTime> now = std::nullopt);

    // The scanned sessions, in list order.
    const std::vector<SessionGroup*>& ScannedSessions() const { return m_needs.Sessions(); }
    // Makes a colour picture without showing it; false when it did not start (busy, or no maker).
    bool BuildColourPicture(ColourRun::Request request) const {
        return m_needs.BuildColour && m_needs.BuildColour(std::move(request));
    }

    // The stacks of one filter that workflow steps and mosaic panels ask for while they run.
    FilterStacks& FilterStackMaker() { return *m_filterStacks; }
    const FilterStacks& FilterStackMaker() const { return *m_filterStacks; }

    // One row per stack the target's workflows still have to make (every stack with `stackAgain`), each with its
    // frames, filter type and master lists filled; empty without sources or a stack store.
    std::vector<std::unique_ptr<WorkflowMastersRow>> WorkflowStacksToMake(const std::optional<std::string>& target,
                                                                          bool stackAgain,
                                                                          const std::vector<std::string>& panelTargets);
    // Refills a row's four lists (automatic, "None", the library's masters that fit) and keeps each explicit choice
    // whose file is still offered, else goes back to automatic.
    void FillWorkflowMasters(WorkflowMastersRow& row);
    // The same for the rows, the library read on the pool and the lists handed to all rows at once; then `then`
    // (may be empty). A newer refill overtakes one still under way, whose `then` comes once the newer has landed.
    // Rows gone meanwhile are left out.
    void RefillWorkflowMasters(const std::vector<WorkflowMastersRow*>& rows, std::function<void()> then);
    bool RefillingWorkflowMasters() const { return m_refills->IsBusy(); }
    // The nights of a row's frames, filled and wired (a pick is stored at once); empty without a library.
    std::shared_ptr<std::vector<std::unique_ptr<NightMastersRow>>> WorkflowNightRows(const WorkflowMastersRow& row);
    // Looks for masters near the rows' lights on the pool and refills the rows when it found some; `done` gets
    // "Found 3 masters near the lights." or an empty text once they are refilled. Rows gone meanwhile are left out.
    void FindWorkflowMastersNear(const std::vector<WorkflowMastersRow*>& rows, std::function<void(QString)> done);
    // Remembers the masters of a folder (with its subfolders) or of the files in the library on the pool, refills
    // the rows (RefillWorkflowMasters) and, for files, chooses each added master in the rows that offer it; `done`
    // gets the message once the rows show what was added.
    void AddWorkflowMasters(const std::vector<WorkflowMastersRow*>& rows, const std::optional<std::string>& folder,
                            const std::vector<std::string>& files, std::function<void(QString)> done);
    // Remembers each row's frame set under its key, and a colour camera's filter type where it changed or was never
    // stored, for its targets and filters (the joined targets' too).
    void RememberFilterTypes(const std::vector<WorkflowMastersRow*>& rows);

    // Targets processed as one ("frames of both targets together"); none for a single target.
    const std::optional<std::vector<std::string>>& JoinedTargets() const { return m_joinedTargets; }
    void SetJoinedTargets(std::optional<std::vector<std::string>> targets) { m_joinedTargets = std::move(targets); }

signals:
    // A stored type changed what a session's filter gives.
    void FilterTypesChanged();
    void HasWorkflowsChanged();

private:
    // The selected frame's session target; none without one.
    std::optional<std::string> SelectedTarget() const;
    // The newest 200 stored stacks whose files exist, of scanned targets, not offered ready already.
    static void StoredStackChoices(const StackStore& store, const std::vector<SessionFacts>& facts,
                                   std::vector<MosaicSourceChoice>& choices);
    // Where a stored workflow stack stands among the target's inputs: a panel's (by name) or the target's own, a
    // filter role's, or else the colour camera's (0 broadband, 1 Ha + OIII, 2 SII + OIII).
    struct StoredStackPlace {
        std::optional<std::string> Panel{};
        std::optional<char> Role{};
        int CameraKind = 0;
    };
    using StoredStackSink =
        std::function<void(const StoredStackPlace& place, const std::string& filter, const StackEntry& entry)>;
    // Each of the target's workflow stacks with a stored entry whose file exists, in the order the lines show them.
    void ForEachWorkflowStack(const std::vector<SessionFacts>& facts, const std::optional<std::string>& target,
                              const std::vector<std::string>& panelTargets, const StoredStackSink& sink);

    Needs m_needs;
    std::optional<StoreOpening<FilterTypeStore>> m_filterTypes;
    std::unique_ptr<FilterStacks> m_filterStacks;
    std::optional<std::vector<std::string>> m_joinedTargets;
    bool m_hasWorkflows = false;
    QString m_workflowsReason;
    TargetPlan::Cache m_planCache;
    // The masters dialog rows' refills, the newest winning, and what waits for the one to land.
    std::unique_ptr<LatestWins<std::vector<WorkflowMastersFill::Lists>>> m_refills;
    std::vector<std::function<void()>> m_refilled;
};

} // namespace halvorn::app
