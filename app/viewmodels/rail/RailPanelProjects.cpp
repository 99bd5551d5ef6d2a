// The rail's projects: its project cards, the start page's cards and the notes on target nodes.
#include "viewmodels/rail/RailPanel.h"

#include "viewmodels/common/SearchWords.h"
#include "viewmodels/rail/ProjectNotes.h"

namespace halvorn::app {

// Runs one listing at a time. Without a ListProjects need the rail keeps whatever projects it has.
void RailPanel::RefreshProjectsAsync() {
    if (!m_needs.ListProjects) {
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
    // The work holds its own copy of ListProjects and touches no member of the panel; the panel's
    // state changes in the second callback.
    m_needs.Runner.Start<Listed>(
        [list = m_needs.ListProjects](std::stop_token) {
            return std::make_shared<std::vector<ProjectListing>>(list());
        },
        [this](Outcome<Listed> listed) {
            // Cleared first, or the repeat asked for at the end would be turned away by the guard
            // at the top. An outcome that neither failed nor has a value changes no cards.
            m_loadingProjects = false;
            if (listed.IsFailed()) {
                // The cards and notes shown stay.
                m_needs.Status("Could not read the projects: " + QString::fromStdString(listed.Error()), true);
            } else if (listed.HasValue()) {
                TakeProjects(std::move(*listed.Value()));
            }
            emit RailHintChanged();
            if (m_loadProjectsAgain) {
                RefreshProjectsAsync();
            }
        });
}

void RailPanel::TakeProjects(std::vector<ProjectListing> projects) {
    // Stored first, because RefreshRailProjects reads m_projects for its notes.
    m_projects = std::move(projects);
    RefreshRailProjects();
    for (ProjectCard* card : m_projectCards) {
        // Both card models still list these cards until their ReplaceAll further down, so they may
        // not be destroyed at once.
        card->deleteLater();
    }
    m_projectCards.clear();
    for (const ProjectListing& project : m_projects) {
        m_projectCards.push_back(new ProjectCard(project, this));
    }
    ApplyProjectSearch();
    m_startProjects->ReplaceAll(m_projectCards);
}

void RailPanel::ApplyProjectSearch() {
    const QStringList words = SearchWords::Of(m_search);
    std::vector<ProjectCard*> kept;
    for (ProjectCard* card : m_projectCards) {
        // The separator keeps a search word from matching across two fields: a name ending in "M3"
        // and a title starting with "1" do not answer to "31".
        const QString text = QStringList{card->Name(), card->Title(), card->Detail(), card->Badge()}.join(QChar(0x1f));
        if (SearchWords::AllIn(text, words)) {
            kept.push_back(card);
        }
    }
    m_railProjects->ReplaceAll(std::move(kept));
    emit RailHintChanged();
}

// BuildRail calls this too, since the nodes it makes need their notes from the projects already
// listed.
void RailPanel::RefreshRailProjects() {
    for (RailNode* node : m_rail->AllNodes()) {
        if (node->Kind() == RailNodeKind::Target) {
            node->SetProjectNote(ProjectNotes::NoteFor(node->Label(), m_projects));
        }
    }
}

} // namespace halvorn::app
