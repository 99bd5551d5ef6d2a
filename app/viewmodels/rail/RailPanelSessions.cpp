// The rail's sessions, its layout and its selection.
#include "viewmodels/rail/RailPanel.h"

#include "grading/SessionRules.h"
#include "viewmodels/common/FolderPaths.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/common/SearchWords.h"
#include "viewmodels/common/VerdictRows.h"

#include <algorithm>
#include <map>

namespace halvorn::app {
namespace {

// Counts nodes of every level: a fresh rail of 30 nodes opens whole, one of 31 opens its top level
// only, unless a search is on.
constexpr std::size_t FreshRailOpenLimit = 30;
constexpr QChar Unit(0x1f);

QString Q(const std::optional<std::string>& text) {
    return QString::fromStdString(text.value_or(""));
}

} // namespace

// Rows let go of their sessions before the sessions go, so no row is left pointing at a deleted
// one.
void RailPanel::ClearSessions() {
    for (FrameRow* row : m_needs.AllRows()) {
        row->SetSession(nullptr);
    }
    for (SessionGroup* session : m_sessions) {
        // The deletion has to wait: the old rail nodes still refer to these groups, and BuildRail
        // reads the selected session's key through them after RebuildSessions has cleared the
        // list.
        session->deleteLater();
    }
    m_sessions.clear();
}

// Replaces every session object with new ones grouped by session key, in key order because the map
// is sorted. Pointers to sessions do not survive this call, keys do.
void RailPanel::RebuildSessions() {
    std::map<std::string, std::vector<FrameRow*>> groups;
    for (FrameRow* row : m_needs.LightRows()) {
        groups[row->SessionKey()].push_back(row);
    }
    // Read before the list is cleared, so RailShownChanged goes out only when the rail turns from
    // empty to filled or back.
    const bool had = HasSessions();
    ClearSessions();
    for (auto& [key, rows] : groups) {
        auto* session = new SessionGroup(this);
        // A group exists only because a row was put in it, so front() is valid. The first row
        // gives the target, filter and night for the whole session.
        const FrameResult& first = rows.front()->Result();
        const QString target = rows.front()->TargetName();
        session->Fill(QString::fromStdString(key), target, Q(first.Filter),
                      QString::fromStdString(SessionRules::NightOf(first.DateObs)), std::move(rows));
        // The rows were moved into the session above, so they are read back from it.
        for (FrameRow* row : session->Frames()) {
            row->SetSession(session);
        }
        m_sessions.push_back(session);
    }
    emit SessionsChanged();
    if (had != HasSessions()) {
        emit RailShownChanged();
    }
    // Not fresh: open nodes and the selection are found again by key among the new nodes.
    BuildRail(false);
    emit SessionsRegrouped();
}

void RailPanel::Clear() {
    // Only a rail with nodes is worth remembering. A second Clear in a row would otherwise
    // overwrite the saved place with an empty one.
    if (m_rail->Count() > 0) {
        m_clearedRailPlace = CurrentRailPlace();
    }
    ClearSessions();
    emit SessionsChanged();
    emit RailShownChanged();
    m_railSessions.clear();
    // The selection goes before the nodes are replaced, so listeners do not see a node that is on
    // its way out.
    if (Assign(m_selectedSession, nullptr)) {
        emit SelectedSessionChanged();
    }
    m_rail->ReplaceAll({});
    for (TargetMapping* mapping : m_targets) {
        mapping->deleteLater();
    }
    m_targets.clear();
    emit TargetsChanged();
}

// An empty verdict means no verdict filter. Otherwise one frame of that verdict is enough to keep
// the session in the rail.
bool RailPanel::InRail(const SessionGroup& session) const {
    const QString verdict = m_needs.VerdictShown();
    return verdict.isEmpty() || !VerdictRows::Of(session.Frames(), verdict).empty();
}

bool RailPanel::MatchesRailSearch(const SessionGroup& session) const {
    const QStringList words = SearchWords::Of(m_search);
    if (words.isEmpty()) {
        return true;
    }
    // The first frame's folder stands for the session; a session without frames is searched with
    // an empty folder.
    const QString folder = session.Frames().empty()
                               ? QString()
                               : FolderPaths::FolderOf(QString::fromStdString(session.Frames().front()->Result().Path));
    return SearchWords::AllIn(
        QStringList{session.Target(), session.Filter(), session.Night(), session.Label(), folder}.join(Unit), words);
}

std::vector<SessionGroup*> RailPanel::ShownSessions() const {
    std::vector<SessionGroup*> shown;
    for (SessionGroup* session : m_sessions) {
        if (InRail(*session) && MatchesRailSearch(*session)) {
            shown.push_back(session);
        }
    }
    return shown;
}

// Holds keys instead of pointers, because the nodes and sessions are replaced on a rebuild. The
// session key is added only when the selected node covers exactly one session, so that FindChosen
// has a second way to it when the node keys differ.
RailPanel::RailPlace RailPanel::CurrentRailPlace() const {
    RailPlace place;
    if (m_selectedSession) {
        place.Selected = m_selectedSession->Key();
        if (m_selectedSession->Sessions().size() == 1) {
            place.SelectedSession = m_selectedSession->Sessions().front()->Key();
        }
    }
    for (const RailNode* node : m_rail->AllNodes()) {
        if (node->IsExpanded()) {
            place.Expanded.insert(node->Key());
        }
    }
    return place;
}

// Looks for the node's own key first, then for a session node with the remembered session. A
// selected node that covered several sessions has no such fallback, and the selection is lost when
// its key is gone.
RailNode* RailPanel::FindChosen(const std::vector<RailNode*>& nodes, const RailPlace& place) const {
    if (place.Selected.isEmpty()) {
        return nullptr;
    }
    const auto byKey =
        std::find_if(nodes.begin(), nodes.end(), [&](const RailNode* node) { return node->Key() == place.Selected; });
    if (byKey != nodes.end()) {
        return *byKey;
    }
    if (place.SelectedSession.isEmpty()) {
        return nullptr;
    }
    const auto bySession = std::find_if(nodes.begin(), nodes.end(), [&](const RailNode* node) {
        return node->Kind() == RailNodeKind::Session && node->Sessions().front()->Key() == place.SelectedSession;
    });
    return bySession != nodes.end() ? *bySession : nullptr;
}

// Makes new nodes for the sessions that pass the verdict filter and the search, then restores what
// was open and selected. The place must be read before ReplaceAll takes the old nodes away. An
// empty rail counts as fresh whatever the caller asked.
void RailPanel::BuildRail(bool fresh) {
    RailPlace place = CurrentRailPlace();
    fresh = fresh || m_rail->Count() == 0;
    m_railSessions = ShownSessions();
    std::vector<RailNode*> top = RailByTarget()     ? RailNode::ByTarget(m_railSessions)
                                 : SessionsAsTree() ? RailNode::Tree(m_railSessions)
                                                    : RailNode::Flat(m_railSessions);
    std::vector<RailNode*> all;
    for (RailNode* node : top) {
        auto below = node->SelfAndDescendants();
        all.insert(all.end(), below.begin(), below.end());
    }
    // The first rail built after the list was cleared (a rescan) takes up the place the last one had when any of
    // its nodes is there again.
    if (m_clearedRailPlace && m_rail->Count() == 0 && !all.empty()) {
        // The exchange uses the saved place up even when none of its nodes came back, so a later
        // rebuild cannot return to it.
        const RailPlace cleared = *std::exchange(m_clearedRailPlace, std::nullopt);
        if (std::any_of(all.begin(), all.end(), [&](const RailNode* node) {
                return cleared.Expanded.contains(node->Key()) || cleared.Selected == node->Key();
            })) {
            place = cleared;
            fresh = false;
        }
    }
    for (RailNode* node : all) {
        if (node->Kind() == RailNodeKind::Session) {
            node->SetFilterBrush(m_needs.Look.Filters().Brush(node->Sessions().front()->Filter()));
        }
    }
    // A search opens the whole fresh rail, however long, so that its matches are in view.
    const bool openAll = all.size() <= FreshRailOpenLimit || HasRailSearch();
    for (RailNode* node : all) {
        // A rail that is not fresh opens exactly the nodes that were open before; a node with a
        // new key starts closed.
        node->SetIsExpanded(fresh ? openAll || node->ParentNode() == nullptr : place.Expanded.contains(node->Key()));
    }
    RailNode* chosen = FindChosen(all, place);
    // The selection is cleared before the old nodes go, so nothing ever points at a deleted node.
    const bool selectionChanged = m_selectedSession != nullptr;
    m_selectedSession = nullptr;
    m_rail->ReplaceAll(std::move(top));
    // The nodes above the chosen one are opened even if they were closed before, or the selection
    // would be hidden.
    for (RailNode* up = chosen ? chosen->ParentNode() : nullptr; up != nullptr; up = up->ParentNode()) {
        up->SetIsExpanded(true);
    }
    m_selectedSession = chosen;
    // The notes and marks are set by walking m_rail, so both calls must come after ReplaceAll.
    RefreshRailProjects();
    RefreshRailStacks();
    if (selectionChanged || chosen != nullptr) {
        emit SelectedSessionChanged();
        // The new node covers other session objects: the list is filtered by it again.
        emit SessionFilterChanged(false);
    }
}

// Choosing the node that is already selected sends no signal. The flag of SessionFilterChanged is
// true for a node chosen here and false when the selection is dropped or, in BuildRail, restored.
void RailPanel::SetSelectedSession(RailNode* node) {
    if (!Assign(m_selectedSession, node)) {
        return;
    }
    emit SelectedSessionChanged();
    emit SessionFilterChanged(node != nullptr);
}

// Without a selection the answer is an empty list, not the frames of all sessions.
std::vector<FrameRow*> RailPanel::SessionFramesFor(const QString& verdict) const {
    return m_selectedSession ? VerdictRows::Of(m_selectedSession->Frames(), verdict) : std::vector<FrameRow*>{};
}

// An unknown key leaves the selection as it was.
bool RailPanel::SelectSessionByKey(const QString& key) {
    for (RailNode* node : m_rail->AllNodes()) {
        if (node->Key() == key) {
            SetSelectedSession(node);
            return true;
        }
    }
    return false;
}

void RailPanel::UpdateAfterVerdicts() {
    const auto rows = m_needs.LightRows();
    // Rows that arrived since the last grouping (a scan goes on) have no session yet.
    if (std::any_of(rows.begin(), rows.end(), [](const FrameRow* row) { return row->Session() == nullptr; })) {
        // RebuildSessions builds the rail itself, so the check for a changed rail is needed only
        // in the other branch.
        RebuildSessions();
    } else if (!m_needs.VerdictShown().isEmpty() && ShownSessions() != m_railSessions) {
        BuildRail(false);
    }
    // Runs after either branch, so the counts are refreshed on the nodes now in the rail.
    for (RailNode* node : m_rail->TopLevel()) {
        node->RefreshCounts();
    }
}

} // namespace halvorn::app
