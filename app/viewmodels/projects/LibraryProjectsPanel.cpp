/*
 * Lists the saved projects through a job, turns each listing into a card and fills two models with
 * the same cards, one with all and one with the mosaics. Clicks and menu entries end in the
 * functions given through SetWindows, which are checked at the moment of use, and refusals go to
 * the status report. The cards, the models and the current menu are children of the panel. A
 * counter raised by each refresh decides which listing may replace the cards.
 */
#include "viewmodels/projects/LibraryProjectsPanel.h"

#include <system_error>

namespace halvorn::app {

// The runner is built from m_needs, not from the moved parameter, which relies on m_needs being
// declared before it.
LibraryProjectsPanel::LibraryProjectsPanel(Needs needs, QObject* parent)
    : QObject(parent), m_needs(std::move(needs)), m_runner(m_needs.Services),
      m_libraryModel(new BulkCollection<ProjectCard*>(this)), m_mosaicModel(new BulkCollection<ProjectCard*>(this)) {}

LibraryProjectsPanel::~LibraryProjectsPanel() {
    // The callbacks of the runner capture this panel, so it is shut down while the members are
    // still there.
    m_runner.Shutdown();
}

std::vector<ProjectCard*> LibraryProjectsPanel::MosaicProjects() const {
    return m_mosaicModel->Items();
}

void LibraryProjectsPanel::RefreshLibraryProjectsAsync() {
    if (!m_needs.List) {
        return;
    }
    const std::uint64_t generation = ++m_generation;
    // Only the first of several overlapping refreshes announces the start; the flag is already set
    // for the others.
    if (!std::exchange(m_refreshing, true)) {
        emit RefreshingChanged();
    }
    using Listed = std::shared_ptr<std::vector<ProjectListing>>;
    // The lister is copied into the job, which therefore does not touch the panel.
    m_runner.Start<Listed>([list = m_needs.List](std::stop_token) {
        return std::make_shared<std::vector<ProjectListing>>(list());
    }, [this, generation](Outcome<Listed> listed) {
        // Two refreshes may overlap: only the newest one's listing is shown.
        if (generation != m_generation) {
            // If refreshes 4 and 5 overlap, the answer to 4 ends here and Refreshing stays true
            // until 5 arrives.
            return;
        }
        m_refreshing = false;
        emit RefreshingChanged();
        // A failed listing returns before the cards are exchanged, so the previous projects stay
        // on show.
        if (listed.IsFailed()) {
            m_needs.Status(QStringLiteral("Could not read ") + ProjectsRoot() + QStringLiteral(": ") +
                               QString::fromStdString(listed.Error()),
                           true);
            return;
        }
        if (!listed.HasValue()) {
            return;
        }
        const std::vector<ProjectCard*> old = std::exchange(m_cards, {});
        std::vector<ProjectCard*> mosaics;
        for (const ProjectListing& project : *listed.Value()) {
            m_cards.push_back(new ProjectCard(project, this));
            if (project.IsMosaic) {
                // The mosaic list borrows the pointer; the card exists once and is deleted once,
                // through m_cards.
                mosaics.push_back(m_cards.back());
            }
        }
        m_libraryModel->ReplaceAll(m_cards);
        m_mosaicModel->ReplaceAll(std::move(mosaics));
        // Bindings may still read the old cards until the views took the new lists.
        for (ProjectCard* card : old) {
            card->deleteLater();
        }
        emit ProjectsChanged();
    });
}

void LibraryProjectsPanel::OpenProjectCard(const QString& folder, const QString& name) {
    if (!m_windows.Open) {
        return;
    }
    // Reported before the opening starts, so a refusal that comes at once is not covered by this
    // message.
    m_needs.Status(QStringLiteral("Opening the project ") + name + QStringLiteral("\u2026"), false);
    OpenProject(folder);
}

void LibraryProjectsPanel::OpenProject(const QString& folder) {
    if (!m_windows.Open) {
        return;
    }
    // The opener may answer after the panel is gone; the weak pointer expires with m_alive, and
    // the test comes before any member is used.
    const std::weak_ptr<int> alive = m_alive;
    m_windows.Open(folder, [this, alive](std::optional<QString> message) {
        if (!alive.expired() && message) {
            m_needs.Status(*message, true);
        }
    });
}

void LibraryProjectsPanel::ShowFolder(const QString& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder.toStdString(), error)) {
        const std::string reason =
            error ? error.message() : std::make_error_code(std::errc::no_such_file_or_directory).message();
        m_needs.Status(QStringLiteral("Could not open ") + folder + QStringLiteral(": ") + QString::fromStdString(reason),
                       true);
        return;
    }
    if (!m_windows.ShowFolder || !m_windows.ShowFolder(folder)) {
        m_needs.Status(QStringLiteral("Could not open ") + folder +
                           QStringLiteral(": no program opens folders on this desktop."),
                       true);
    }
}

void LibraryProjectsPanel::OpenRoot() {
    std::error_code error;
    // A root that already exists is no error here; only a failure to make it stops the opening.
    std::filesystem::create_directories(m_needs.Root, error);
    if (error) {
        m_needs.Status(QString::fromStdString(error.message()), true);
        return;
    }
    ShowFolder(ProjectsRoot());
}

ProjectMenu::Needs LibraryProjectsPanel::MenuNeeds(bool withAllProjects) {
    ProjectMenu::Needs needs{
        .Open = [this](const QString& folder) { OpenProject(folder); },
        .Stitch =
            [this](const QStringList& panels) {
                // Looked up when the entry is clicked, so windows set after the menu was built
                // still count.
                if (m_windows.Stitch) {
                    m_windows.Stitch(panels);
                }
            },
        .ShowFolder = [this](const QString& folder) { ShowFolder(folder); }};
    // Left unset for the Projects view, and set for the menus of the rail and the start page.
    if (withAllProjects) {
        needs.AllProjects = [this] {
            if (m_windows.AllProjects) {
                m_windows.AllProjects();
            }
        };
    }
    return needs;
}

std::vector<MenuItem> LibraryProjectsPanel::LibraryMenuItems(int index) {
    // The index counts in m_cards, which the library model was filled from in the same order; a
    // refresh may have shortened it since the view asked.
    if (index < 0 || index >= static_cast<int>(m_cards.size())) {
        return {};
    }
    return ProjectMenu::Items(m_cards[static_cast<std::size_t>(index)]->Listing(), MenuNeeds(false));
}

std::vector<MenuItem> LibraryProjectsPanel::CardMenuItems(const ProjectListing& project) {
    return ProjectMenu::Items(project, MenuNeeds(true));
}

MenuModel* LibraryProjectsPanel::Keep(std::vector<MenuItem> items) {
    if (m_menu != nullptr) {
        // Deleted later rather than at once, as the old menu may still be handling the click that
        // led here. The QPointer is null if it has already gone.
        m_menu->deleteLater();
    }
    m_menu = new MenuModel(std::move(items), this);
    return m_menu;
}

MenuModel* LibraryProjectsPanel::LibraryMenu(int index) {
    std::vector<MenuItem> items = LibraryMenuItems(index);
    // With no entries the previous menu is left in place, since Keep is not called.
    return items.empty() ? nullptr : Keep(std::move(items));
}

MenuModel* LibraryProjectsPanel::CardMenu(QObject* card) {
    // The cast gives null for a missing object as well as for one of another class.
    const auto* project = qobject_cast<ProjectCard*>(card);
    return project == nullptr ? nullptr : Keep(CardMenuItems(project->Listing()));
}

} // namespace halvorn::app
