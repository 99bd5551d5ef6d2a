// The main view model's projects: the rail's project cards, the start page's cards and the notes on target nodes.
#include "viewmodels/MainViewModel.h"

#include "viewmodels/ProjectNotes.h"
#include "viewmodels/SearchWords.h"

namespace halvorn::app {

QString MainViewModel::RailSearchHint() const {
    return m_railShowsProjects ? "Search projects" : m_railByTarget ? "Search targets" : "Search folders";
}

QString MainViewModel::RailHint() const {
    if (!m_railShowsProjects) {
        return "Right-click a session, filter or target to stack it or make a color picture.";
    }
    if (HasRailProjects()) {
        return "Click a project to open it in the editor; right-click for more.";
    }
    // Projects exist but the rail has none to show, so the search must have hidden them.
    if (!m_projects.empty()) {
        return "No project matches the search.";
    }
    return "No projects yet. In the editor, Save as project… keeps a picture in " + m_projectsFolder + ".";
}

// At most one listing runs at a time. A request made during a run only sets a flag, so any number
// of them leads to one further run. Without a listing function nothing happens.
void MainViewModel::RefreshProjectsAsync() {
    if (!m_listProjects) {
        return;
    }
    if (m_loadingProjects) {
        // A listing asked for meanwhile (a project saved) is not lost: one more runs after this one.
        m_loadProjectsAgain = true;
        return;
    }
    m_loadingProjects = true;
    m_loadProjectsAgain = false;
    using Listed = std::shared_ptr<std::vector<ProjectListing>>;
    // The work captures a copy of the listing function rather than this object. Members are
    // touched only in the completion handler.
    m_runner.Start<Listed>(
        [list = m_listProjects](std::stop_token) { return std::make_shared<std::vector<ProjectListing>>(list()); },
        [this](Outcome<Listed> listed) {
            // Cleared before the outcome is examined, so a failed listing doesn't block later ones
            // and the repeat at the end can start.
            m_loadingProjects = false;
            if (listed.IsFailed()) {
                // The cards and notes shown stay.
                SetStatus("Could not read the projects: " + QString::fromStdString(listed.Error()), true);
            } else if (listed.HasValue()) {
                m_projects = std::move(*listed.Value());
                RefreshRailProjects();
                for (ProjectCard* card : m_projectCards) {
                    // The rail and start page models still hold the old cards until their
                    // ReplaceAll calls below, so deletion is deferred instead of immediate.
                    card->deleteLater();
                }
                m_projectCards.clear();
                for (const ProjectListing& project : m_projects) {
                    m_projectCards.push_back(new ProjectCard(project, this));
                }
                ApplyProjectSearch();
                m_startProjects->ReplaceAll(m_projectCards);
            }
            emit RailHintChanged();
            if (m_loadProjectsAgain) {
                RefreshProjectsAsync();
            }
        });
}

void MainViewModel::ApplyProjectSearch() {
    const QStringList words = SearchWords::Of(m_railPanel->RailSearch());
    std::vector<ProjectCard*> kept;
    for (ProjectCard* card : m_projectCards) {
        // The separator keeps the fields apart, so a search word can't match across the end of one
        // and the start of the next.
        const QString text = QStringList{card->Name(), card->Title(), card->Detail(), card->Badge()}.join(QChar(0x1f));
        if (SearchWords::AllIn(text, words)) {
            kept.push_back(card);
        }
    }
    m_railProjects->ReplaceAll(std::move(kept));
    emit RailHintChanged();
}

// Besides running after a new listing, this is called by BuildRail, because freshly made target
// nodes carry no note yet.
void MainViewModel::RefreshRailProjects() {
    for (RailNode* node : m_rail->AllNodes()) {
        if (node->Kind() == RailNodeKind::Target) {
            node->SetProjectNote(ProjectNotes::NoteFor(node->Label(), m_projects));
        }
    }
}

} // namespace halvorn::app
