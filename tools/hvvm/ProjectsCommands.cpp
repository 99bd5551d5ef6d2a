/*
 * Drives the projects window's model without a window and opens project folders in the session's
 * editor. ProjectsWindow builds the model, refreshes it and waits, so that its cards can be read
 * as soon as it is constructed. A card opened there and a folder given directly both end in
 * OpenProjectInEditor, which allows one open editor at a time and waits until the opening has
 * finished or its limit is reached. The refresh command uses the rail panel instead, whose start
 * page cards, rail cards and notes come from its own loading.
 */
#include "Commands.h"
#include "EditorSession.h"

#include "stores/projects/ProjectStore.h"
#include "viewmodels/edit/EditPanel.h"
#include "viewmodels/editor/ProjectOpener.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/projects/ProjectListings.h"
#include "viewmodels/projects/ProjectsViewModel.h"
#include "viewmodels/rail/RailModel.h"
#include "viewmodels/rail/RailPanel.h"
#include "viewmodels/records/RailNode.h"

#include <chrono>
#include <stdexcept>
#include <string>

// The main window's projects: the projects window's model, its cards opened, a project opened as a card's click
// opens it, and the start page's and the rail's lists after a refresh.
namespace halvorn::hvvm {

namespace {

// Bounds three different waits: the window's listing, the opening of a project in the editor and
// the rail's loading of projects.
constexpr std::chrono::minutes OpenLimit{5};

// Being in the unnamed namespace, it can share its name with a helper in another file that writes
// other keys. The card's Title goes out under the key Subtitle.
Json CardJson(const app::ProjectCard& card) {
    Json inputs = Json::array();
    for (const QString& file : card.InputFiles()) {
        inputs.push_back(file.toStdString());
    }
    return Json{{"Folder", card.Folder().toStdString()},       {"Name", card.Name().toStdString()},
                {"IsMosaic", card.IsMosaic()},                 {"Badge", card.Badge().toStdString()},
                {"Subtitle", card.Title().toStdString()},      {"SavedText", card.SavedText().toStdString()},
                {"SizeText", card.SizeText().toStdString()},   {"Tip", card.Tip().toStdString()},
                {"InputFiles", inputs},                        {"Thumbnail", card.Thumbnail().toStdString()}};
}

// The model's Open handler holds a reference to the session, so the session has to outlive this
// object. Both the root and the lister are made from the store's default root, which keeps the
// shown root and the listed folder the same.
struct ProjectsWindow {
    explicit ProjectsWindow(Session& session)
        : Model(session.Services,
                app::ProjectsViewModel::Needs{
                    .Root = app::ProjectStore::DefaultRoot(),
                    .List = app::ProjectListings::Lister(app::ProjectStore::DefaultRoot()),
                    .Open = [&session](const QString& folder, std::function<void(std::optional<QString>)> done) {
                        // OpenProjectInEditor does its waiting before it returns, so done is
                        // called within the handler with the final outcome.
                        done(OpenProjectInEditor(session, folder));
                    },
                    .ShowFolder = [](const QString&) { return false; }}) {
        // The refresh is started and waited for in the constructor; a model read before that would
        // not yet show the folder's projects.
        Model.RefreshAsync();
        session.WaitUntil([&] { return !Model.Refreshing(); }, OpenLimit);
    }
    app::ProjectsViewModel Model;
};

Json WindowJson(const app::ProjectsViewModel& model) {
    Json cards = Json::array();
    for (const app::ProjectCard* card : model.Cards()) {
        cards.push_back(CardJson(*card));
    }
    return Json{{"RootText", model.RootText().toStdString()},
                {"EmptyTextVisible", model.EmptyTextVisible()},
                {"StatusText", model.StatusText().toStdString()},
                {"Cards", cards}};
}

} // namespace

// Returns no value on success and a message to show on failure, so callers must not take an empty
// result for an error. An editor that is already open is left alone and the request is refused
// before anything is started.
std::optional<QString> OpenProjectInEditor(Session& session, const QString& folder) {
    if (EditorOpen(session)) {
        return QStringLiteral("The editor is open: close it to open another picture.");
    }
    const std::string path = folder.toStdString();
    // Both paths are copied into strings and captured by value, so the job passed to StartEditor
    // needs neither the caller's folder nor the edit panel when it runs.
    const std::string temporary = session.ViewModel.Edit()->TemporaryDirectory().toStdString();
    StartEditor(session, [path, temporary] { return app::ProjectOpener::Open(path, temporary); });
    session.WaitUntil([&] { return !session.Editor->Opening; }, OpenLimit);
    // Read after the wait, since a missing Failure says nothing while the editor is still opening.
    if (session.Editor->Failure) {
        return QStringLiteral("Could not open the project: ") + QString::fromStdString(*session.Editor->Failure);
    }
    return std::nullopt;
}

Json RunProjects(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm projects");
    }
    const ProjectsWindow window(session);
    return WindowJson(window.Model);
}

// The window is not const here, unlike in RunProjects, because Open changes the model. StatusText
// and EditorOpen are read afterwards and show the state that the attempt left behind.
Json RunProjectsOpen(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm projects-open INDEX");
    }
    ProjectsWindow window(session);
    window.Model.Open(std::stoi(args[0]));
    return Json{{"StatusText", window.Model.StatusText().toStdString()}, {"EditorOpen", EditorOpen(session)}};
}

// Skips the projects window and its listing, so the folder need not be among the cards. Message is
// null when the project opened.
Json RunOpenProject(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm open-project FOLDER");
    }
    const std::optional<QString> message = OpenProjectInEditor(session, QString::fromStdString(args[0]));
    return Json{{"Message", message ? Json(message->toStdString()) : Json(nullptr)},
                {"EditorOpen", EditorOpen(session)}};
}

Json RunProjectsRefresh(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm projects-refresh");
    }
    app::RailPanel& rail = *session.ViewModel.Rail();
    rail.RefreshProjectsAsync();
    session.WaitUntil([&] { return !rail.IsLoadingProjects(); }, OpenLimit);
    // Keyed by the node's label: nodes without a note are left out, and if two nodes share a label
    // the later one's note stands. With no notes this is an empty object.
    Json notes = Json::object();
    for (const app::RailNode* node : rail.RailItems()->AllNodes()) {
        if (!node->ProjectNote().isEmpty()) {
            notes[node->Label().toStdString()] = node->ProjectNote().toStdString();
        }
    }
    Json start = Json::array();
    for (const app::ProjectCard* card : rail.StartProjects().Items()) {
        start.push_back(CardJson(*card));
    }
    Json railCards = Json::array();
    for (const app::ProjectCard* card : rail.RailProjects().Items()) {
        railCards.push_back(CardJson(*card));
    }
    return Json{{"StartProjects", start}, {"RailProjects", railCards}, {"ProjectNotes", notes}};
}

} // namespace halvorn::hvvm
