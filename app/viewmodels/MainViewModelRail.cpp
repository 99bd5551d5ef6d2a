// The main view model's sessions, rail and target corrections.
#include "viewmodels/MainViewModel.h"

#include "catalog/TargetCleanser.h"
#include "grading/SessionRules.h"
#include "viewmodels/FolderPaths.h"
#include "viewmodels/PropertyRule.h"
#include "viewmodels/SearchWords.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

namespace halvorn::app {
namespace {

// The largest number of nodes, counted over all levels, at which a fresh rail opens completely.
constexpr std::size_t FreshRailOpenLimit = 30;
constexpr QChar Unit(0x1f);

QString Q(const std::optional<std::string>& text) {
    return QString::fromStdString(text.value_or(""));
}

// The rows without error whose verdict is the text.
std::vector<FrameRow*> WithVerdict(const std::vector<FrameRow*>& rows, const QString& verdict) {
    const std::string wanted = verdict.toStdString();
    std::vector<FrameRow*> matching;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(matching),
                 [&](const FrameRow* row) { return !row->Result().Error && row->Result().Verdict == wanted; });
    return matching;
}

} // namespace

// Rows are detached from their sessions first, so none keeps a pointer to a session about to be
// deleted.
void MainViewModel::ClearSessions() {
    for (FrameRow* row : m_frames->AllRows()) {
        row->SetSession(nullptr);
    }
    for (SessionGroup* session : m_sessions) {
        // Deletion has to be deferred: RebuildSessions goes on to BuildRail, which still reads
        // session keys through the old rail nodes.
        session->deleteLater();
    }
    m_sessions.clear();
}

void MainViewModel::RebuildSessions() {
    // The map is ordered by key, so the sessions come out in the same order however the rows
    // arrived.
    std::map<std::string, std::vector<FrameRow*>> groups;
    for (FrameRow* row : m_frames->LightRows()) {
        groups[SessionKeyOf(*row)].push_back(row);
    }
    // Read before ClearSessions empties the list, so that the rail's place is updated only when
    // sessions appear or disappear altogether.
    const bool had = HasSessions();
    ClearSessions();
    for (auto& [key, rows] : groups) {
        auto* session = new SessionGroup(this);
        // A group is created only by adding a row, so front() is valid. The result and the target
        // are fetched before the vector is handed over in the Fill call, where reading from it
        // could come too late.
        const FrameResult& first = rows.front()->Result();
        const QString target = rows.front()->TargetName();
        session->Fill(QString::fromStdString(key), target, Q(first.Filter),
                      QString::fromStdString(SessionRules::NightOf(first.DateObs)), std::move(rows));
        for (FrameRow* row : session->Frames()) {
            row->SetSession(session);
        }
        m_sessions.push_back(session);
    }
    emit SessionsChanged();
    if (had != HasSessions()) {
        UpdateRailPlace();
    }
    BuildRail(false);
    UpdateStretchReferences();
}

// With a verdict filter on, one error-free frame with that verdict is enough to keep the whole
// session in the rail.
bool MainViewModel::InRail(const SessionGroup& session) const {
    if (m_frames->CurrentFilter() == VerdictFilter::All) {
        return true;
    }
    const std::string verdict = m_frames->CurrentVerdictText().toStdString();
    return std::any_of(session.Frames().begin(), session.Frames().end(),
                       [&](const FrameRow* row) { return !row->Result().Error && row->Result().Verdict == verdict; });
}

bool MainViewModel::MatchesRailSearch(const SessionGroup& session) const {
    const QStringList words = SearchWords::Of(m_railPanel->RailSearch());
    if (words.isEmpty()) {
        return true;
    }
    // The folder of the first frame stands for the whole session; frames from other folders don't
    // add theirs to the search text.
    const QString folder = session.Frames().empty()
                               ? QString()
                               : FolderPaths::FolderOf(QString::fromStdString(session.Frames().front()->Result().Path));
    return SearchWords::AllIn(
        QStringList{session.Target(), session.Filter(), session.Night(), session.Label(), folder}.join(Unit), words);
}

std::vector<SessionGroup*> MainViewModel::RailSessions() const {
    std::vector<SessionGroup*> shown;
    for (SessionGroup* session : m_sessions) {
        if (InRail(*session) && MatchesRailSearch(*session)) {
            shown.push_back(session);
        }
    }
    return shown;
}

// Remembers the rail's state as keys, not pointers, because BuildRail replaces every node.
MainViewModel::RailPlace MainViewModel::CurrentRailPlace() const {
    RailPlace place;
    if (m_selectedSession) {
        place.Selected = m_selectedSession->Key();
        // A node that covers exactly one session also records that session's key, which gives
        // BuildRail a second way to find the selection.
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

// Builds new nodes for the sessions that pass the filter and the search, then carries the
// expansion and selection over from the old rail by key. A fresh build ignores the old expansion
// and opens nodes by default rules.
void MainViewModel::BuildRail(bool fresh) {
    RailPlace place = CurrentRailPlace();
    // An empty rail has no expansion to carry over, so it counts as fresh.
    fresh = fresh || m_rail->Count() == 0;
    m_railSessions = RailSessions();
    std::vector<RailNode*> top = m_railByTarget     ? RailNode::ByTarget(m_railSessions)
                                 : m_sessionsAsTree ? RailNode::Tree(m_railSessions)
                                                    : RailNode::Flat(m_railSessions);
    std::vector<RailNode*> all;
    for (RailNode* node : top) {
        // Flattened so that the steps below can reach nodes on every level.
        auto below = node->SelfAndDescendants();
        all.insert(all.end(), below.begin(), below.end());
    }
    // The first rail built after the list was cleared (a rescan) takes up the place the last one had when any of
    // its nodes is there again.
    if (m_clearedRailPlace && m_rail->Count() == 0 && !all.empty()) {
        // The exchange empties the stored place, so it is tried once only, even when none of its
        // nodes is there again.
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
            node->SetFilterBrush(m_frames->Look().Filters().Brush(node->Sessions().front()->Filter()));
        }
    }
    // A fresh rail of 30 nodes opens fully, while one of 31 opens only its top level. During a
    // search everything opens, so that matches aren't hidden in closed branches.
    const bool openAll = all.size() <= FreshRailOpenLimit || m_railPanel->HasRailSearch();
    for (RailNode* node : all) {
        node->SetIsExpanded(fresh ? openAll || node->ParentNode() == nullptr : place.Expanded.contains(node->Key()));
    }
    RailNode* chosen = nullptr;
    if (!place.Selected.isEmpty()) {
        const auto byKey =
            std::find_if(all.begin(), all.end(), [&](const RailNode* node) { return node->Key() == place.Selected; });
        if (byKey != all.end()) {
            chosen = *byKey;
        } else if (!place.SelectedSession.isEmpty()) {
            // No node has the old key, but a selection of a single session can still be followed
            // to the node showing that session. A selection that covered several sessions is
            // dropped.
            const auto bySession = std::find_if(all.begin(), all.end(), [&](const RailNode* node) {
                return node->Kind() == RailNodeKind::Session &&
                       node->Sessions().front()->Key() == place.SelectedSession;
            });
            chosen = bySession != all.end() ? *bySession : nullptr;
        }
    }
    // The selection is cleared before the old nodes go, so nothing ever points at a deleted node.
    const bool selectionChanged = m_selectedSession != nullptr;
    m_selectedSession = nullptr;
    m_rail->ReplaceAll(std::move(top));
    // The chosen node's ancestors are opened even if they were closed before, so that the
    // selection is visible.
    for (RailNode* up = chosen ? chosen->ParentNode() : nullptr; up != nullptr; up = up->ParentNode()) {
        up->SetIsExpanded(true);
    }
    // Set directly instead of through SetSelectedSession, so the frame list keeps its focus and
    // one signal below covers both the clearing and the new choice.
    m_selectedSession = chosen;
    RefreshRailProjects();
    if (selectionChanged || chosen != nullptr) {
        emit SelectedSessionChanged();
        // The new node covers other session objects: the list is filtered by it again.
        m_frames->ApplyFilter();
    }
}

void MainViewModel::SetSelectedSession(RailNode* node) {
    // Choosing the node that is already selected stops here, without a signal or another
    // filtering. Null is allowed and clears the selection.
    if (!Assign(m_selectedSession, node)) {
        return;
    }
    emit SelectedSessionChanged();
    if (node != nullptr) {
        m_frames->DropFocus(); // a rail node replaces the summary's pick
    }
    m_frames->ApplyFilter();
}

int MainViewModel::SessionCount(const QString& verdict) const {
    return static_cast<int>(SessionFramesFor(verdict).size());
}

std::vector<FrameRow*> MainViewModel::SessionFramesFor(const QString& verdict) const {
    return m_selectedSession ? WithVerdict(m_selectedSession->Frames(), verdict) : std::vector<FrameRow*>{};
}

std::vector<FrameRow*> MainViewModel::FramesFor(const QString& verdict) const {
    return WithVerdict(m_frames->AllRows(), verdict);
}

QVariantList MainViewModel::TargetList() const {
    QVariantList list;
    for (TargetMapping* mapping : m_targets) {
        list.push_back(QVariant::fromValue(mapping));
    }
    return list;
}

// Takes the first node with the key. If there is none, it returns false and leaves the selection
// alone.
bool MainViewModel::SelectSessionByKey(const QString& key) {
    for (RailNode* node : m_rail->AllNodes()) {
        if (node->Key() == key) {
            SetSelectedSession(node);
            return true;
        }
    }
    return false;
}

// Does the least work that fits: a full regrouping if a light frame has no session, a new rail if
// the verdict filter now lets other sessions through, and otherwise just new counts.
void MainViewModel::UpdateRailAfterVerdicts() {
    const auto rows = m_frames->LightRows();
    // Rows that arrived since the last grouping (a scan goes on) have no session yet.
    if (std::any_of(rows.begin(), rows.end(), [](const FrameRow* row) { return row->Session() == nullptr; })) {
        // This rebuilds the rail as well, so the second branch isn't needed after it.
        RebuildSessions();
    } else if (m_frames->CurrentFilter() != VerdictFilter::All && RailSessions() != m_railSessions) {
        // With the filter on All, verdicts have no influence on which sessions are shown, so the
        // rail is rebuilt only under another filter.
        BuildRail(false);
    }
    for (RailNode* node : m_rail->TopLevel()) {
        node->RefreshCounts();
    }
}

void MainViewModel::UpdateRailPlace() {
    const bool frameView = m_frames->CurrentView() == ViewMode::Single || m_frames->CurrentView() == ViewMode::Grid ||
                           m_frames->CurrentView() == ViewMode::Table || m_frames->CurrentView() == ViewMode::Report;
    // The rail needs sessions to list and one of the four frame views, and it gives way in viewer
    // mode.
    m_railPanel->SetHasPlace(HasSessions() && frameView && !m_frames->ViewerMode());
}

void MainViewModel::SetRailLayout(const QString& layout) {
    // Any text other than "projects" leaves the project list. "projects" itself doesn't touch the
    // grouping, so folders or targets come back as they were.
    const bool projects = layout == "projects";
    if (Assign(m_railShowsProjects, projects)) {
        emit RailHintChanged();
        emit RailByTargetChanged(); // the search hint and the layout buttons
        if (projects) {
            // The projects are listed again on switching to them, not when they are already shown.
            RefreshProjectsAsync();
        }
    }
    if (layout == "folders" || layout == "targets") {
        SetRailByTarget(layout == "targets");
    }
}

QString MainViewModel::CanonicalTarget(const QString& found) const {
    const auto& overrides = m_settings.Settings().TargetOverrides;
    const auto stored = overrides.find(found.toStdString());
    // A stored but empty correction counts as none, and the cleaned name is used.
    if (stored != overrides.end() && !stored->second.empty()) {
        return QString::fromStdString(stored->second);
    }
    return QString::fromStdString(TargetCleanser::Canonical(found.toStdString()));
}

void MainViewModel::RebuildTargets() {
    std::map<QString, int> found;
    for (const FrameRow* row : m_frames->LightRows()) {
        // Frames without an object name are counted together under the empty name.
        ++found[Q(row->Result().Object)];
    }
    for (TargetMapping* mapping : m_targets) {
        mapping->deleteLater();
    }
    m_targets.clear();
    for (const auto& [name, frames] : found) {
        m_targets.push_back(new TargetMapping(
            name, frames, CanonicalTarget(name), [this](TargetMapping& mapping) { OnTargetMappingChanged(mapping); },
            this));
    }
    // The mappings must be complete first, since the rows take their target names from them.
    ApplyTargets();
    emit TargetsChanged();
}

// Copies the names shown in the mappings onto the light frames. Other frames, and rows whose
// object has no mapping, keep the name they have.
void MainViewModel::ApplyTargets() {
    std::map<QString, QString> names;
    for (const TargetMapping* mapping : m_targets) {
        names.emplace(mapping->Found(), mapping->Canonical());
    }
    for (FrameRow* row : m_frames->AllRows()) {
        if (!row->Result().IsLightFrame()) {
            continue;
        }
        if (const auto name = names.find(Q(row->Result().Object)); name != names.end()) {
            row->SetTargetName(name->second);
        }
    }
}

void MainViewModel::StoreTargetOverride(const QString& found, const QString& name) {
    auto& overrides = m_settings.Settings().TargetOverrides;
    const std::string key = found.toStdString();
    // A correction to the cleaned name is no correction: it is forgotten, so an undo leaves nothing behind.
    if (name == QString::fromStdString(TargetCleanser::Canonical(key))) {
        overrides.erase(key);
    } else {
        overrides[key] = name.toStdString();
    }
}

void MainViewModel::OnTargetMappingChanged(TargetMapping& mapping) {
    if (mapping.Canonical().trimmed().isEmpty()) {
        // A name wiped out is no name: the frames go back to the cleaned one (the call comes back here with it).
        mapping.SetCanonical(QString::fromStdString(TargetCleanser::Canonical(mapping.Found().toStdString())));
        return;
    }
    StoreTargetOverride(mapping.Found(), mapping.Canonical());
    // While CorrectTargets runs, only the correction is stored here. It does the saving,
    // regrouping and judging once at the end, not once per mapping.
    if (m_applyingTargets) {
        return;
    }
    m_settings.Request();
    ApplyTargets();
    RebuildSessions();
    // The joined frames are judged as one session.
    Rejudge();
}

// Runs a change that may touch several mappings as one step. The change returns whether anything
// differs, and false skips all the work that follows.
void MainViewModel::CorrectTargets(const std::function<bool()>& change) {
    m_applyingTargets = true;
    const bool changed = change();
    m_applyingTargets = false;
    if (!changed) {
        return;
    }
    m_settings.Request();
    // Names go onto the rows before the regrouping, because each new session reads its target from
    // its first row. Judging comes last, on the finished sessions.
    ApplyTargets();
    RebuildSessions();
    Rejudge();
}

void MainViewModel::RenameTarget(const QString& from, const QString& to) {
    const QString name = to.trimmed();
    if (name.isEmpty()) {
        throw std::invalid_argument("A target needs a name.");
    }
    // The old name is compared with the names shown, not with those found in the frames.
    const bool known = std::any_of(m_targets.begin(), m_targets.end(),
                                   [&](const TargetMapping* mapping) { return mapping->Canonical() == from; });
    if (!known) {
        throw std::invalid_argument("No target is shown as \"" + from.toStdString() + "\".");
    }
    CorrectTargets([&] {
        bool changed = false;
        // Several found names can be shown as one target. If two are shown as A, renaming A to B
        // changes both, and their frames share B with any that already had it.
        for (TargetMapping* mapping : m_targets) {
            if (mapping->Canonical() == from && mapping->Canonical() != name) {
                mapping->SetCanonical(name);
                changed = true;
            }
        }
        return changed;
    });
}

void MainViewModel::ResetTarget(const QString& name) {
    std::vector<TargetMapping*> matching;
    for (TargetMapping* mapping : m_targets) {
        // Either kind of name is accepted. A shown name resets every found name behind it, while a
        // found name also resets its own mapping.
        if (mapping->Found() == name || mapping->Canonical() == name) {
            matching.push_back(mapping);
        }
    }
    auto& overrides = m_settings.Settings().TargetOverrides;
    // A correction may be stored for a name that no loaded frame has. Removing it counts as a
    // change, so the error below is only for names known nowhere.
    const bool stored = overrides.erase(name.toStdString()) > 0;
    if (matching.empty() && !stored) {
        throw std::invalid_argument("No target is found or shown as \"" + name.toStdString() + "\".");
    }
    CorrectTargets([&] {
        bool changed = stored;
        for (TargetMapping* mapping : matching) {
            overrides.erase(mapping->Found().toStdString());
            const QString cleaned = QString::fromStdString(TargetCleanser::Canonical(mapping->Found().toStdString()));
            // Compared before the cleaned name is set, as afterwards the two would look equal and
            // the change would go unnoticed.
            changed = changed || mapping->Canonical() != cleaned;
            mapping->SetCanonical(cleaned);
        }
        return changed;
    });
}

Command* MainViewModel::ShowAllSessionsCommand() {
    return m_commands.Get("ShowAllSessions", [this](const QVariant&) { ShowAllSessions(); });
}

Command* MainViewModel::SetRailLayoutCommand() {
    return m_commands.Get("SetRailLayout", [this](const QVariant& layout) { SetRailLayout(layout.toString()); });
}

} // namespace halvorn::app
