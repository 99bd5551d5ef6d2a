/*
 * Handles the rail's folding, search box, layout choice and hint texts. The setters share one
 * pattern: Assign stores the value, an unchanged value ends the call, and otherwise signals go out
 * and the rail is rebuilt where its lines depend on the value. Folding, tree mode and grouping by
 * target live in the settings and also request a save; the search text and the projects and stacks
 * flags are kept in the panel.
 */
#include "viewmodels/rail/RailPanel.h"

#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/rail/RailStacks.h"

#include <chrono>

namespace halvorn::app {
namespace {

constexpr std::chrono::milliseconds RailSearchPause{180};

} // namespace

RailPanel::RailPanel(SettingsSaver& settings, Needs needs, QObject* parent)
    : QObject(parent), m_settings(settings), m_needs(std::move(needs)), m_commands(*this), m_rail(new RailModel(this)),
      m_railProjects(new BulkCollection<ProjectCard*>(this)), m_startProjects(new BulkCollection<ProjectCard*>(this)) {}

void RailPanel::SetInFrameView(bool inFrameView) {
    // Told on every change of what decides it; the shown rail is announced either way, as the window expects.
    m_inFrameView = inFrameView;
    emit RailShownChanged();
}

bool RailPanel::IsRailFolded() const {
    return m_settings.Settings().RailFolded;
}

void RailPanel::SetIsRailFolded(bool folded) {
    if (!Assign(m_settings.Settings().RailFolded, folded)) {
        return;
    }
    m_settings.Request();
    emit RailShownChanged();
}

Command* RailPanel::ToggleRailCommand() {
    return m_commands.Get("ToggleRail", [this](const QVariant&) { ToggleRail(); });
}

void RailPanel::SetRailSearch(const QString& text) {
    if (!Assign(m_search, text)) {
        return;
    }
    emit RailSearchChanged();
    // The project cards follow every key; the sessions are laid out once the search settles.
    ApplyProjectSearch();
    // Each change takes a new serial and the callback remembers its own. After typing "m", "m3"
    // and "m31" the serials are 1, 2 and 3, and a callback still carrying 1 or 2 does nothing.
    const int serial = ++m_searchSerial;
    if (!m_searchTimer) {
        m_searchTimer = m_needs.Timers.Make();
    }
    m_searchTimer->Start(RailSearchPause, false, [this, serial] {
        if (serial == m_searchSerial) {
            // Read when the pause ends: a search asks for a fresh build, while a cleared or blank
            // one keeps the folding by key.
            BuildRail(HasRailSearch());
            emit RailSearchSettled();
        }
    });
}

Command* RailPanel::ClearRailSearchCommand() {
    return m_commands.Get("ClearRailSearch", [this](const QVariant&) { ClearRailSearch(); });
}

bool RailPanel::SessionsAsTree() const {
    return m_settings.Settings().SessionsAsTree;
}

void RailPanel::SetSessionsAsTree(bool on) {
    if (!Assign(m_settings.Settings().SessionsAsTree, on)) {
        return;
    }
    m_settings.Request();
    emit SessionsAsTreeChanged();
    BuildRail(false);
}

bool RailPanel::RailByTarget() const {
    return m_settings.Settings().RailByTarget;
}

void RailPanel::SetRailByTarget(bool on) {
    if (!Assign(m_settings.Settings().RailByTarget, on)) {
        return;
    }
    m_settings.Request();
    emit RailByTargetChanged();
    // The search hint depends on the grouping, so it has to be announced along with it.
    emit RailHintChanged();
    // Unlike the tree switch above, which keeps the folding, a change of grouping starts with a
    // fresh build.
    BuildRail(true);
}

// At most one of the two flags is set, and with neither the sessions show. An unknown layout text
// therefore shows the sessions in their stored grouping.
void RailPanel::SetRailLayout(const QString& layout) {
    const bool projects = layout == "projects";
    const bool stacks = layout == "stacks";
    // Both flags are assigned before the test, since going from projects to stacks changes both
    // and a short-circuited || would leave the second one stale.
    const bool projectsChanged = Assign(m_railShowsProjects, projects);
    const bool stacksChanged = Assign(m_railShowsStacks, stacks);
    if (projectsChanged || stacksChanged) {
        emit RailHintChanged();
        // Needed here as well: going from projects to targets while the grouping is already by
        // target makes SetRailByTarget return early, yet the checked layout button has changed.
        emit RailByTargetChanged(); // the search hint and the layout buttons
    }
    // The list is refreshed only on entering the layout; choosing it again while it shows does
    // nothing.
    if (projects && projectsChanged) {
        RefreshProjectsAsync();
    }
    if (stacks && stacksChanged && m_stacks != nullptr) {
        m_stacks->Refresh();
    }
    if (layout == "folders" || layout == "targets") {
        SetRailByTarget(layout == "targets");
    }
}

Command* RailPanel::SetRailLayoutCommand() {
    return m_commands.Get("SetRailLayout", [this](const QVariant& layout) { SetRailLayout(layout.toString()); });
}

Command* RailPanel::ShowAllSessionsCommand() {
    return m_commands.Get("ShowAllSessions", [this](const QVariant&) { ShowAllSessions(); });
}

QString RailPanel::RailSearchHint() const {
    if (m_railShowsStacks) {
        return "Search stacks";
    }
    return m_railShowsProjects ? "Search projects" : RailByTarget() ? "Search targets" : "Search folders";
}

QString RailPanel::RailHint() const {
    // Until ListStacksWith has given a stacks list, the stacks layout falls through to the session
    // hint.
    if (m_railShowsStacks && m_stacks != nullptr) {
        return m_stacks->RailHint();
    }
    if (!m_railShowsProjects) {
        return "Right-click a session, filter or target to stack it or make a color picture.";
    }
    if (HasRailProjects()) {
        return "Click a project to open it in the editor; right-click for more.";
    }
    // The cards hold what the search keeps and m_projects holds the whole listing, so no cards
    // with a filled listing means the search hid them all.
    if (!m_projects.empty()) {
        return "No project matches the search.";
    }
    return "No projects yet. In the editor, Save as project… keeps a picture in " + m_needs.ProjectsFolder + ".";
}

} // namespace halvorn::app
