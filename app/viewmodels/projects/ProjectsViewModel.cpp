/*
 * Lists the projects in the background and keeps one ProjectCard for each, in a vector for lookup
 * by index and in a collection model for the view. RefreshAsync replaces both together, so an
 * index from the view fits CardAt until the next refresh. The button methods look up their card,
 * call the matching callback of Needs and report the result through SetStatus.
 */
#include "viewmodels/projects/ProjectsViewModel.h"

#include "viewmodels/common/PropertyRule.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace halvorn::app {

ProjectsViewModel::ProjectsViewModel(ViewModelServices services, Needs needs, QObject* parent)
    : QObject(parent), m_needs(std::move(needs)), m_runner(services),
      m_cardsModel(new BulkCollection<ProjectCard*>(this)) {}

// Shutdown is called in the destructor body, while the members that the refresh callback uses
// still exist.
ProjectsViewModel::~ProjectsViewModel() {
    m_runner.Shutdown();
}

QString ProjectsViewModel::RootText() const {
    return QString::fromStdString(m_needs.Root.string());
}

QString ProjectsViewModel::EmptyText() {
    return QStringLiteral("No projects yet. In the editor, Save as project\u2026 keeps a picture here (without its "
                          "stars, the stars, its stacks and its settings), to open again and work on later.");
}

void ProjectsViewModel::SetStatus(const QString& text) {
    if (Assign(m_status, text)) {
        emit StatusTextChanged();
    }
}

void ProjectsViewModel::RefreshAsync() {
    if (m_refreshing) {
        return;
    }
    m_refreshing = true;
    emit RefreshingChanged();
    using Listed = std::shared_ptr<std::vector<ProjectListing>>;
    // The task captures a copy of List and not this, so the work off the UI thread touches no
    // member. The second function takes the result and does all the changes to the model.
    m_runner.Start<Listed>([list = m_needs.List](std::stop_token) {
        return std::make_shared<std::vector<ProjectListing>>(list());
    }, [this](Outcome<Listed> listed) {
        m_refreshing = false;
        if (listed.IsFailed()) {
            SetStatus(QStringLiteral("Could not read ") + RootText() + QStringLiteral(": ") +
                      QString::fromStdString(listed.Error()));
        } else if (listed.HasValue()) {
            // The collection model still points at the old cards until ReplaceAll below.
            // deleteLater puts off their deletion to the event loop, so those pointers stay valid
            // in between. After a failed listing the old cards are kept.
            for (ProjectCard* card : m_cards) {
                card->deleteLater();
            }
            m_cards.clear();
            for (const ProjectListing& project : *listed.Value()) {
                m_cards.push_back(new ProjectCard(project, this));
            }
            m_cardsModel->ReplaceAll(m_cards);
            const std::size_t count = m_cards.size();
            // No projects clears the status, 1 gives "1 project." and 3 gives "3 projects.".
            SetStatus(count == 0 ? QString()
                                 : QString::number(count) + (count == 1 ? QStringLiteral(" project.")
                                                                        : QStringLiteral(" projects.")));
        }
        emit RefreshingChanged();
        emit CardsChanged();
    });
}

// An index out of range, such as -1 from a view with no selection, gives null, which the callers
// check.
ProjectCard* ProjectsViewModel::CardAt(int index) const {
    return index >= 0 && index < static_cast<int>(m_cards.size()) ? m_cards[static_cast<std::size_t>(index)]
                                                                    : nullptr;
}

void ProjectsViewModel::Open(int index) {
    ProjectCard* card = CardAt(index);
    if (card == nullptr || !m_needs.Open) {
        return;
    }
    // The name is copied out because a refresh may delete the card before the opening answers.
    const QString name = card->Name();
    SetStatus(QStringLiteral("Opening ") + name + QStringLiteral("\u2026"));
    // m_alive is owned by this model alone, so the weak pointer expires with it. The callback
    // tests it before it touches this, as the answer may come after the window's model is gone.
    const std::weak_ptr<int> alive = m_alive;
    m_needs.Open(card->Folder(), [this, alive, name](std::optional<QString> message) {
        if (alive.expired()) {
            return;
        }
        SetStatus(message.value_or(QStringLiteral("Opened ") + name + QStringLiteral(" in the editor.")));
    });
}

void ProjectsViewModel::Stitch(int index) {
    ProjectCard* card = CardAt(index);
    if (card == nullptr || !m_needs.Stitch) {
        return;
    }
    if (card->InputFiles().isEmpty()) {
        SetStatus(card->Name() + QStringLiteral(" has no panels kept."));
        return;
    }
    m_needs.Stitch(card->InputFiles());
    SetStatus(QStringLiteral("The panels of ") + card->Name() + QStringLiteral(" are in the Mosaic Stitcher."));
}

void ProjectsViewModel::Show(const QString& folder) {
    // An unset ShowFolder is reported in the same way as one that returns false.
    if (!m_needs.ShowFolder || !m_needs.ShowFolder(folder)) {
        SetStatus(QStringLiteral("Could not open ") + folder +
                  QStringLiteral(": no program opens folders on this desktop."));
    }
}

void ProjectsViewModel::ShowFolder(int index) {
    if (ProjectCard* card = CardAt(index)) {
        Show(card->Folder());
    }
}

void ProjectsViewModel::OpenRoot() {
    std::error_code error;
    // A root that exists already is no error here, so the call can be made each time. Only a real
    // failure stops before the folder is shown.
    std::filesystem::create_directories(m_needs.Root, error);
    if (error) {
        SetStatus(QString::fromStdString(error.message()));
        return;
    }
    Show(RootText());
}

} // namespace halvorn::app
