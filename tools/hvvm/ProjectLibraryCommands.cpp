/*
 * Turns the library panel's project cards and menus into JSON and runs what a click on a card or
 * menu row would run. Each command goes through ListProjects first, so it answers from a listing
 * refreshed for that call and not from what the panel held before. To run an action, the panel's
 * window handlers are swapped for those of a Recorded, which notes the window asked for; a project
 * is still really opened in the editor. The handlers are set before the action and emptied after
 * it, and the reply joins the record with the status bar.
 */
#include "Commands.h"
#include "EditorSession.h"

#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/projects/LibraryProjectsPanel.h"
#include "viewmodels/projects/ProjectMenu.h"

#include <QUrl>

#include <chrono>
#include <stdexcept>
#include <string>

// The saved projects as the main window's library shows them: the Projects view's cards, their menus and what the
// menus hand the window, and the menu of a project's line in the rail or card on the start page.
namespace halvorn::hvvm {

namespace {

// Upper bound on the wait for one listing, which ends as soon as the panel stops refreshing.
constexpr std::chrono::minutes ListLimit{5};

std::string Str(const QString& text) {
    return text.toStdString();
}

// The refresh is asynchronous, so the cards are read after Refreshing has dropped; reading them
// right after the start could give the earlier list. The panel belongs to the session's view
// model, and callers get a reference to that one object, not a copy.
app::LibraryProjectsPanel& ListProjects(Session& session) {
    app::LibraryProjectsPanel& projects = *session.ViewModel.Projects();
    projects.RefreshLibraryProjectsAsync();
    session.WaitUntil([&] { return !projects.Refreshing(); }, ListLimit);
    return projects;
}

Json CardJson(const app::ProjectCard& card) {
    return Json{{"Name", Str(card.Name())},         {"SavedText", Str(card.SavedText())},
                {"SizeText", Str(card.SizeText())}, {"Badge", Str(card.Badge())},
                {"Folder", Str(card.Folder())},     {"IsMosaic", card.IsMosaic()},
                {"Tip", Str(card.Tip())}};
}

// Keeps rows of kind Entry and drops the rest, so a position in the reply need not be the position
// in the menu. An empty menu gives an empty array, not null.
Json Rows(const std::vector<app::MenuItem>& items) {
    Json rows = Json::array();
    for (const app::MenuItem& item : items) {
        if (item.What == app::MenuItem::Kind::Entry) {
            rows.push_back({{"Title", Str(item.Text)}, {"Hint", Str(item.Hint)}});
        }
    }
    return rows;
}

// What reached the window: the editor, the stitcher, the projects window or the folder opener.
struct Recorded {
    // Stays null when the action reached none of the handlers. A second call replaces the first,
    // so the last window asked for is the one reported.
    Json Opened = nullptr;

    // The handlers capture this object by pointer, so it has to stay in place for as long as the
    // panel holds them. The record has the same five keys whichever window was asked for; those
    // that don't apply are null.
    app::LibraryProjectsPanel::Windows Windows(Session& session) {
        const auto record = [this](const char* window, Json files, Json folder) {
            Opened = Json{{"Window", window}, {"Files", std::move(files)}, {"Recipe", nullptr},
                          {"Folder", std::move(folder)}, {"Url", nullptr}};
        };
        // The request is recorded before the editor is started, so it shows in the reply even if
        // opening fails. The outcome goes to done: no value on success, a message otherwise.
        return {.Open = [&session, record](const QString& folder, std::function<void(std::optional<QString>)> done) {
                    record("editor", Json::array(), Str(folder));
                    done(OpenProjectInEditor(session, folder));
                },
                .ShowFolder = [this, record](const QString& folder) {
                    record("folder", Json::array(), Str(folder));
                    // Set after record, because record replaces the whole object and would put the
                    // null Url back.
                    Opened["Url"] = Str(QUrl::fromLocalFile(folder).toString());
                    return true;
                },
                .Stitch = [record](const QStringList& panels) {
                    Json files = Json::array();
                    for (const QString& panel : panels) {
                        files.push_back(Str(panel));
                    }
                    record("mosaic", std::move(files), nullptr);
                },
                .AllProjects = [record] { record("projects", Json::array(), nullptr); }};
    }
};

// Gives null for an index outside the list instead of reading past it: with three cards, 0 to 2
// give a card, while -1 and 3 give null. The sign is checked before the cast, since a negative
// number would turn into a huge unsigned one.
const app::ProjectCard* CardAt(const app::LibraryProjectsPanel& projects, int index) {
    const auto& cards = projects.LibraryProjects();
    return index >= 0 && index < static_cast<int>(cards.size()) ? cards[static_cast<std::size_t>(index)] : nullptr;
}

} // namespace

Json RunProjectLibrary(Session& session, const Arguments& args) {
    if (args.size() != 1 || args[0] != "projects") {
        throw std::invalid_argument("usage: hvvm library projects");
    }
    const app::LibraryProjectsPanel& projects = ListProjects(session);
    Json cards = Json::array();
    for (const app::ProjectCard* card : projects.LibraryProjects()) {
        cards.push_back(CardJson(*card));
    }
    return Json{{"LibraryProjects", cards},
                {"HasLibraryProjects", projects.HasLibraryProjects()},
                {"HasNoLibraryProjects", projects.HasNoLibraryProjects()},
                {"ProjectsRoot", Str(projects.ProjectsRoot())},
                {"Status", Str(session.ViewModel.StatusBar()->Status())},
                {"StatusIsError", session.ViewModel.StatusBar()->IsError()}};
}

// Refreshes the listing itself, so it can be called without a library command before it.
Json MosaicProjectsJson(Session& session) {
    Json cards = Json::array();
    for (const app::ProjectCard* card : ListProjects(session).MosaicProjects()) {
        cards.push_back(CardJson(*card));
    }
    return cards;
}

Json RunProjectLibraryMenu(Session& session, const Arguments& args) {
    const std::string usage = "usage: hvvm library-menu projects N (N from 0)";
    if (args.size() != 2 || args[0] != "projects") {
        throw std::invalid_argument(usage);
    }
    return Json{{"Rows", Rows(ListProjects(session).LibraryMenuItems(CardIndex(args[1], usage)))}};
}

// Takes either the root or one card with an action. The word click opens the card itself; other
// text is compared with the titles of the card's menu rows.
Json RunProjectLibraryRun(Session& session, const Arguments& args) {
    const std::string usage = "usage: hvvm library-run projects root | projects N click|TITLE (N from 0)";
    if (args.empty() || args[0] != "projects") {
        throw std::invalid_argument(usage);
    }
    app::LibraryProjectsPanel& projects = ListProjects(session);
    Recorded recorded;
    projects.SetWindows(recorded.Windows(session));
    bool ran = false;
    if (args.size() == 2 && args[1] == "root") {
        projects.OpenRoot();
        ran = true;
    } else if (args.size() == 3) {
        const app::ProjectCard* card = CardAt(projects, CardIndex(args[1], usage));
        if (card != nullptr && args[2] == "click") {
            projects.OpenProjectCard(card->Folder(), card->Name());
            ran = true;
        }
        // Runs after a click too, but ran is then already true and no row is started. Of several
        // rows with the same title the first with an action runs; a row without one is passed over
        // and, if nothing else matches, ends in the error below.
        for (const app::MenuItem& item : projects.LibraryMenuItems(CardIndex(args[1], usage))) {
            if (!ran && Str(item.Text) == args[2] && item.Action) {
                item.Action();
                ran = true;
            }
        }
    } else {
        throw std::invalid_argument(usage);
    }
    // The handlers point into recorded, a local of this call, so the panel is given an empty set
    // once the action is done.
    projects.SetWindows({});
    if (!ran) {
        throw std::invalid_argument("hvvm library-run: no such card or menu row");
    }
    session.Settle();
    return Json{{"Status", Str(session.ViewModel.StatusBar()->Status())},
                {"IsError", session.ViewModel.StatusBar()->IsError()},
                {"Opened", recorded.Opened}};
}

// Finds the project by its folder, compared as exact text, so the argument must be spelled as the
// card's Folder is in the library listing. The heading and the rows are both built from that
// card's Listing, without an index.
Json RunProjectMenu(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm project-menu FOLDER");
    }
    app::LibraryProjectsPanel& projects = ListProjects(session);
    for (const app::ProjectCard* card : projects.LibraryProjects()) {
        if (Str(card->Folder()) == args[0]) {
            Json entries = Json::array();
            for (const app::MenuItem& item : projects.CardMenuItems(card->Listing())) {
                if (item.What == app::MenuItem::Kind::Entry) {
                    entries.push_back({{"Text", Str(item.Text)}, {"Hint", Str(item.Hint)}});
                }
            }
            return Json{{"Heading", Str(app::ProjectMenu::Heading(card->Listing()))}, {"Entries", entries}};
        }
    }
    throw std::invalid_argument("hvvm project-menu: no project is kept in " + args[0]);
}

} // namespace halvorn::hvvm
