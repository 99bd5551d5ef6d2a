#pragma once

#include "sky/UtcTime.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/BulkCollection.h"
#include "viewmodels/common/CommandCache.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/common/StatusReport.h"
#include "viewmodels/common/ViewModelServices.h"
#include "viewmodels/rail/ProjectCard.h"
#include "viewmodels/rail/RailModel.h"
#include "viewmodels/rail/TargetMapping.h"
#include "viewmodels/records/RailNode.h"
#include "viewmodels/records/SessionGroup.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace halvorn::app {

class FrameRow;
class FrameRowLook;
class MenuBuilder;
class MenuModel;
class RailStacks;
class TargetPlan;

// The workspace rail: the light rows grouped into sessions (the engine's session key with the row's corrected
// target), laid out flat, by folder or by target, with its folding and selection kept by key across rebuilds; its
// search box (settling 180 ms after the last change, so typing lays the rail out once); the target corrections;
// and the projects, on the rail and on the start page. The rows stay the frame list's: the panel reads them through
// what it is built with, and a change of the selected node asks the list to filter again (SessionFilterChanged).
// Whether the rail has a place is its sessions and the owner's word that a frame view is shown outside viewer mode;
// a folded rail that has a place shows as a strip. UI thread only.
class RailPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ShowRail READ ShowRail NOTIFY RailShownChanged)
    Q_PROPERTY(bool ShowRailStrip READ ShowRailStrip NOTIFY RailShownChanged)
    Q_PROPERTY(bool IsRailFolded READ IsRailFolded WRITE SetIsRailFolded NOTIFY RailShownChanged)
    Q_PROPERTY(QString RailSearch READ RailSearch WRITE SetRailSearch NOTIFY RailSearchChanged)
    Q_PROPERTY(bool HasRailSearch READ HasRailSearch NOTIFY RailSearchChanged)
    Q_PROPERTY(halvorn::app::Command* ToggleRailCommand READ ToggleRailCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ClearRailSearchCommand READ ClearRailSearchCommand CONSTANT)
    // The sessions by folder, by target or flat; the selected node narrows the frame list.
    Q_PROPERTY(halvorn::app::RailModel* RailItems READ RailItems CONSTANT)
    Q_PROPERTY(halvorn::app::RailNode* SelectedSession READ SelectedSession WRITE SetSelectedSession NOTIFY
                   SelectedSessionChanged)
    Q_PROPERTY(bool HasSessions READ HasSessions NOTIFY SessionsChanged)
    Q_PROPERTY(bool SessionsAsTree READ SessionsAsTree WRITE SetSessionsAsTree NOTIFY SessionsAsTreeChanged)
    Q_PROPERTY(bool RailByTarget READ RailByTarget WRITE SetRailByTarget NOTIFY RailByTargetChanged)
    Q_PROPERTY(bool RailFoldersChecked READ RailFoldersChecked NOTIFY RailByTargetChanged)
    Q_PROPERTY(bool RailTargetsChecked READ RailTargetsChecked NOTIFY RailByTargetChanged)
    Q_PROPERTY(QString RailSearchHint READ RailSearchHint NOTIFY RailHintChanged)
    Q_PROPERTY(QString RailHint READ RailHint NOTIFY RailHintChanged)
    Q_PROPERTY(halvorn::app::Command* ShowAllSessionsCommand READ ShowAllSessionsCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* SetRailLayoutCommand READ SetRailLayoutCommand CONSTANT)
    // The target names found in the frames and the names they are shown as.
    Q_PROPERTY(bool HasTargets READ HasTargets NOTIFY TargetsChanged)
    Q_PROPERTY(QVariantList Targets READ TargetList NOTIFY TargetsChanged)
    // The projects: the rail's cards (those the search keeps) and the start page's.
    Q_PROPERTY(bool RailShowsProjects READ RailShowsProjects NOTIFY RailHintChanged)
    Q_PROPERTY(bool RailShowsStacks READ RailShowsStacks NOTIFY RailHintChanged)
    Q_PROPERTY(bool RailShowsSessions READ RailShowsSessions NOTIFY RailHintChanged)
    Q_PROPERTY(halvorn::app::BulkListModel* RailProjects READ RailProjectsModel CONSTANT)
    Q_PROPERTY(bool HasRailProjects READ HasRailProjects NOTIFY RailHintChanged)
    Q_PROPERTY(halvorn::app::BulkListModel* StartProjects READ StartProjectsModel CONSTANT)
    Q_PROPERTY(bool ShowStartProjectsHint READ ShowStartProjectsHint NOTIFY RailHintChanged)

public:
    // The saved projects, newest first, listed on a pool thread; none while there is no project store.
    using ProjectLister = std::function<std::vector<ProjectListing>()>;
    // What the rail reads from the frame list and the window.
    struct Needs {
        AsyncRunner& Runner;
        TimerFactory& Timers;
        StatusReport Status;
        const FrameRowLook& Look; // the filter colours of session nodes
        // Every row in path order, and the rows of light frames that could be read.
        std::function<const std::vector<FrameRow*>&()> AllRows;
        std::function<std::vector<FrameRow*>()> LightRows;
        // The list's verdict filter: "good", "bad", or empty while it shows all.
        std::function<QString()> VerdictShown;
        ProjectLister ListProjects{};
        QString ProjectsFolder{}; // where projects are kept, named by the hint
        // A line's menu: the stack section of the line as entries (the stack card's) and carrying one out, and a
        // target's plan for when to shoot it again, planned at a moment (none: the present one).
        std::function<QVariantList(RailNode&)> StackEntries{};
        std::function<void(const QVariantMap&)> ActOnStackEntry{};
        std::function<std::shared_ptr<TargetPlan>(const QString& target, std::optional<UtcTime> now)> PlanFor{};
        // Its workflows section: whether the sessions can make a colour picture or hold colour-camera frames,
        // whether the targets are panels of one mosaic, the targets to offer processing with a target, and the
        // targets to process as one (none: the target alone), set just before the workflows open.
        std::function<bool(const std::vector<SessionGroup*>&)> OffersColour{};
        std::function<bool(const std::vector<SessionGroup*>&)> HasCameraFrames{};
        // Why the sessions make no colour picture although their filters would give one (too few frames of a
        // filter); empty otherwise.
        std::function<QString(const std::vector<SessionGroup*>&)> ColourKeptBack{};
        // The "Color picture" section of a line's menu: the pictures its sessions can make.
        std::function<void(MenuBuilder&, const std::vector<SessionGroup*>&)> ColourSection{};
        std::function<bool(const std::vector<QString>&)> FormsMosaic{};
        std::function<std::vector<QString>(const QString& target)> TargetsToJoin{};
        std::function<void(const std::optional<std::vector<QString>>&)> SetJoinedTargets{};
    };

    // The windows a line's menu opens: a target's plan, the mosaic stitcher, a target's workflows.
    struct RailMenuOpeners {
        std::function<void(std::shared_ptr<TargetPlan>)> Plan;
        std::function<void()> Mosaic;
        std::function<void(const QString& target)> Workflows{};
    };

    RailPanel(SettingsSaver& settings, Needs needs, QObject* parent = nullptr);

    // The menu of a rail line, built now (the previous one goes): its stack entries, its target's workflows, for a
    // single target when to shoot it again, planned at `now` (none: the present moment); once the scan holds two
    // targets, the mosaic stitcher. When the line is one of several `picked`, the picked lines' menu instead. None
    // without a node.
    MenuModel* RailMenuFor(RailNode* node, const std::vector<RailNode*>& picked, RailMenuOpeners open,
                           std::optional<UtcTime> now = std::nullopt);

    bool ShowRail() const { return HasPlace() && !IsRailFolded(); }
    bool ShowRailStrip() const { return HasPlace() && IsRailFolded(); }
    // Whether a frame view is shown outside viewer mode; the rail has a place there once there are sessions.
    void SetInFrameView(bool inFrameView);
    bool IsRailFolded() const;
    void SetIsRailFolded(bool folded);
    Q_INVOKABLE void ToggleRail() { SetIsRailFolded(!IsRailFolded()); }
    Command* ToggleRailCommand();

    const QString& RailSearch() const { return m_search; }
    void SetRailSearch(const QString& text);
    bool HasRailSearch() const { return !m_search.trimmed().isEmpty(); }
    Q_INVOKABLE void ClearRailSearch() { SetRailSearch({}); }
    Command* ClearRailSearchCommand();

    // The sessions, by key; their nodes.
    const std::vector<SessionGroup*>& Sessions() const { return m_sessions; }
    bool HasSessions() const { return !m_sessions.empty(); }
    // Groups the light rows into sessions and rebuilds the rail, keeping its folding and selection.
    void RebuildSessions();
    // Lays the rail out again. A fresh build folds a rail of more than 30 nodes to its top level (all open while
    // searching); otherwise every node keeps its folding by key. The selection follows its key, or its one session.
    void BuildRail(bool fresh);
    // After a verdict pass: new rows get their sessions, the verdict filter's rail follows, the counts refresh.
    void UpdateAfterVerdicts();
    // Forgets the sessions, the nodes, the selection and the targets before the rows go (the list is cleared). The
    // place the rail had is taken up by the next rail that has one of its nodes (a rescan).
    void Clear();
    RailModel* RailItems() const { return m_rail; }
    RailNode* SelectedSession() const { return m_selectedSession; }
    void SetSelectedSession(RailNode* node);
    // Selects the node of the key; whether there is one.
    bool SelectSessionByKey(const QString& key);
    Q_INVOKABLE void ShowAllSessions() { SetSelectedSession(nullptr); }
    Command* ShowAllSessionsCommand();
    // The rows without error of the selected node whose verdict is the text (none without a node).
    std::vector<FrameRow*> SessionFramesFor(const QString& verdict) const;
    int SessionCount(const QString& verdict) const { return static_cast<int>(SessionFramesFor(verdict).size()); }

    bool SessionsAsTree() const;
    void SetSessionsAsTree(bool on);
    bool RailByTarget() const;
    void SetRailByTarget(bool on);
    // "folders", "targets", "projects" or "stacks".
    Q_INVOKABLE void SetRailLayout(const QString& layout);
    Command* SetRailLayoutCommand();
    bool RailFoldersChecked() const { return RailShowsSessions() && !RailByTarget(); }
    bool RailTargetsChecked() const { return RailShowsSessions() && RailByTarget(); }
    QString RailSearchHint() const;
    QString RailHint() const;

    const std::vector<TargetMapping*>& Targets() const { return m_targets; }
    QVariantList TargetList() const;
    bool HasTargets() const { return !m_targets.empty(); }
    // One mapping per OBJECT text of the light rows, its name from the user's corrections or else cleaned.
    void RebuildTargets();
    // Gives every light row the name its OBJECT text maps to.
    void ApplyTargets();
    // The name a found OBJECT text is shown as: the user's correction, else the cleaned name.
    QString CanonicalTarget(const QString& found) const;
    // Every found name shown as `from` is shown as `to`; stored, applied, regrouped, graded again.
    void RenameTarget(const QString& from, const QString& to);
    // Forgets the corrections of the found or shown name; its frames get the cleaned name again.
    void ResetTarget(const QString& name);

    bool RailShowsProjects() const { return m_railShowsProjects; }
    bool RailShowsStacks() const { return m_railShowsStacks; }
    bool RailShowsSessions() const { return !m_railShowsProjects && !m_railShowsStacks; }
    BulkCollection<ProjectCard*>& RailProjects() { return *m_railProjects; }
    BulkListModel* RailProjectsModel() const { return m_railProjects; }
    bool HasRailProjects() const { return m_railProjects->Count() > 0; }
    BulkCollection<ProjectCard*>& StartProjects() { return *m_startProjects; }
    BulkListModel* StartProjectsModel() const { return m_startProjects; }
    bool ShowStartProjectsHint() const { return m_startProjects->Count() == 0; }
    bool IsLoadingProjects() const { return m_loadingProjects; }
    // Lists the projects on the pool; a call while a listing runs lists once more after it.
    void RefreshProjectsAsync();

    // The stacks list the stacks layout shows, narrowed by the rail's search; its listing of the stored stacks
    // also marks the lines that have stacks. Given once, before the rail is first shown.
    void ListStacksWith(RailStacks& stacks);
    // The stack note and mark of every line, from the stacks stored at the last listing.
    void RefreshRailStacks();

signals:
    void RailShownChanged();
    void RailSearchChanged();
    // The search has stayed as it is for the pause since its last change, and the rail is laid out for it.
    void RailSearchSettled();
    void SelectedSessionChanged();
    // The rows the list may show changed with the selected node; picked: the user chose a node.
    void SessionFilterChanged(bool picked);
    void SessionsChanged();
    // The sessions were grouped afresh and the rail laid out for them.
    void SessionsRegrouped();
    void SessionsAsTreeChanged();
    void RailByTargetChanged();
    void RailHintChanged();
    void TargetsChanged();
    // A target correction joined or split sessions: they are graded again.
    void RegradeAsked();

private:
    // The place of the rail: the selected node's key, its one session's key and the open nodes' keys.
    struct RailPlace {
        QString Selected;
        QString SelectedSession;
        std::set<QString> Expanded;
    };
    bool HasPlace() const { return m_inFrameView && HasSessions(); }
    void ClearSessions();
    // Whether the session shows under the verdict filter (one frame of that verdict is enough) and the search.
    bool InRail(const SessionGroup& session) const;
    bool MatchesRailSearch(const SessionGroup& session) const;
    std::vector<SessionGroup*> ShownSessions() const;
    RailPlace CurrentRailPlace() const;
    RailNode* FindChosen(const std::vector<RailNode*>& nodes, const RailPlace& place) const;
    void OnTargetMappingChanged(TargetMapping& mapping);
    void StoreTargetOverride(const QString& found, const QString& name);
    // Stores and applies the corrections made by the function at once: one regrouping, one grading.
    void CorrectTargets(const std::function<bool()>& change);
    // The rail's cards: those whose name, title, detail or badge hold every word of the search.
    void ApplyProjectSearch();
    // The note of every target node.
    void RefreshRailProjects();
    void TakeProjects(std::vector<ProjectListing> projects);

    SettingsSaver& m_settings;
    Needs m_needs;
    QPointer<MenuModel> m_railMenu; // the last line menu made, a child of this panel
    CommandCache m_commands;
    bool m_inFrameView = false;
    QString m_search;
    int m_searchSerial = 0;
    std::unique_ptr<UiTimer> m_searchTimer;

    std::vector<SessionGroup*> m_sessions;     // by key; children of this object
    std::vector<SessionGroup*> m_railSessions; // those the last rail build showed
    RailModel* m_rail = nullptr;
    RailNode* m_selectedSession = nullptr;
    std::optional<RailPlace> m_clearedRailPlace;

    std::vector<TargetMapping*> m_targets;
    bool m_applyingTargets = false;

    std::vector<ProjectListing> m_projects;
    std::vector<ProjectCard*> m_projectCards;
    BulkCollection<ProjectCard*>* m_railProjects = nullptr;
    BulkCollection<ProjectCard*>* m_startProjects = nullptr;
    bool m_railShowsProjects = false;
    bool m_railShowsStacks = false;
    RailStacks* m_stacks = nullptr;
    bool m_loadingProjects = false;
    bool m_loadProjectsAgain = false;
};

} // namespace halvorn::app
