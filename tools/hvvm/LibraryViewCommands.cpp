/*
 * Drives the library's Mosaics view from the command line and answers in JSON: it lists or forgets
 * cards, reads a card's menu, and clicks a card or runs one of its menu rows. The commands refresh
 * the cards and wait for them before they use a card number, so a number counts in the list as it
 * stands after that refresh. The menu and run commands hand calls that start with "projects" to
 * their project counterparts. A run hooks a callback into the view's actions, and what that
 * callback receives becomes the "Opened" part of the answer.
 */
#include "Commands.h"

#include "stores/MosaicRecipes.h"
#include "viewmodels/library/MosaicsViewActions.h"
#include "viewmodels/mosaic/MosaicLibraryPanel.h"
#include "viewmodels/owner/MainViewModel.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn::hvvm {

namespace {

std::string Str(const QString& text) {
    return text.toStdString();
}

// Lists the stored recipes as the Mosaics view does each time it comes up, and waits for their previews.
app::MosaicLibraryPanel& ReadMosaics(Session& session) {
    app::MosaicLibraryPanel& library = *session.ViewModel.Mosaics();
    library.RefreshMosaics();
    // Not settled while the refresh runs, nor while a card lacks its thumbnail although its
    // preview file is on disk. The file check matters: without it, a single recipe that has no
    // preview file would use up the whole waiting time. With three cards and one preview file,
    // just that one thumbnail is waited for.
    const auto settled = [&] {
        if (library.Refreshing()) {
            return false;
        }
        for (std::size_t i = 0; i < library.Cards().size(); ++i) {
            if (library.ThumbnailOf(i).isNull() &&
                std::filesystem::exists(app::MosaicRecipes::InLocalData().PreviewOf(library.Cards()[i].Recipe.Id))) {
                return false;
            }
        }
        return true;
    };
    // The outcome is not looked at: after thirty seconds the caller goes on with the cards and
    // thumbnails there are, rather than failing.
    session.WaitUntil(settled, std::chrono::seconds(30));
    return library;
}

void RequireView(const Arguments& args, const std::string& usage) {
    if (args.empty() || args[0] != "mosaics") {
        throw std::invalid_argument(usage);
    }
}

} // namespace

// Accepts the text only if the whole of it is a number: "12" gives 12, while for "3x" stoi reads
// one of two characters, so the usage is thrown. Empty text and numbers too large for an int end
// the same way, since both exceptions of stoi are logic errors. The range is not checked here, so
// "-1" passes through to whoever uses the index.
int CardIndex(const std::string& text, const std::string& usage) {
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        if (used == text.size()) {
            return value;
        }
    } catch (const std::logic_error&) {
    }
    throw std::invalid_argument(usage);
}

Json RunMosaicLibrary(Session& session, const Arguments& args) {
    if (args.empty() || args[0] != "mosaics" || !(args.size() == 1 || (args.size() == 3 && args[1] == "--forget"))) {
        throw std::invalid_argument("usage: hvvm library mosaics [--forget N]");
    }
    app::MosaicLibraryPanel& library = ReadMosaics(session);
    if (args.size() == 3) {
        // Comes after the refresh, so N counts in the fresh list, and before the cards are read
        // out, so the answer is taken from the list after this call.
        library.ForgetMosaic(CardIndex(args[2], "usage: hvvm library mosaics [--forget N]"));
    }
    Json cards = Json::array();
    for (const QVariant& entry : library.CardList()) {
        const QVariantMap card = entry.toMap();
        cards.push_back(Json{{"Title", Str(card.value("Title").toString())},
                             {"Subtitle", Str(card.value("Subtitle").toString())},
                             {"Badge", Str(card.value("Badge").toString())},
                             {"HasMissing", card.value("HasMissing").toBool()},
                             {"HasThumbnail", card.value("HasThumbnail").toBool()},
                             {"Tip", Str(card.value("Tip").toString())}});
    }
    const Json projects = MosaicProjectsJson(session);
    // HasNoMosaics holds only if the panel says so and there are no projects either; a library
    // with projects but no cards answers false.
    return Json{{"MosaicCards", cards},
                {"MosaicProjects", projects},
                {"HasMosaicCards", library.HasMosaicCards()},
                {"HasMosaicProjects", !projects.empty()},
                {"HasNoMosaics", library.HasNoMosaics() && projects.empty()},
                {"Status", Str(session.ViewModel.StatusBar()->Status())},
                {"StatusIsError", session.ViewModel.StatusBar()->IsError()}};
}

Json RunLibraryMenu(Session& session, const Arguments& args) {
    // Has to come before RequireView, which accepts no first word but "mosaics".
    if (!args.empty() && args[0] == "projects") {
        return RunProjectLibraryMenu(session, args);
    }
    const std::string usage = "usage: hvvm library-menu mosaics N | projects N (N from 0)";
    RequireView(args, usage);
    if (args.size() != 2) {
        throw std::invalid_argument(usage);
    }
    ReadMosaics(session);
    Json rows = Json::array();
    for (const app::MenuItem& item : session.ViewModel.MosaicsView()->MosaicMenuItems(CardIndex(args[1], usage))) {
        rows.push_back({{"Title", Str(item.Text)}, {"Hint", Str(item.Hint)}});
    }
    return Json{{"Rows", rows}};
}

Json RunLibraryRun(Session& session, const Arguments& args) {
    if (!args.empty() && args[0] == "projects") {
        return RunProjectLibraryRun(session, args);
    }
    const std::string usage = "usage: hvvm library-run mosaics new | mosaics N click|TITLE (N from 0)";
    RequireView(args, usage);
    app::MosaicsViewActions& actions = *session.ViewModel.MosaicsView();
    ReadMosaics(session);
    // What reaches the main view: the Mosaic Stitcher asked for, with its files and recipe.
    Json opened = nullptr;
    // The recipe is optional: a call without one is reported with a null Recipe, otherwise its Id
    // is given. "Opened" stays null if this callback is never called.
    actions.SetMosaicOpener([&opened](std::vector<std::string> files, std::optional<app::MosaicRecipe> recipe) {
        opened = Json{{"Window", "mosaic"},
                      {"Files", files},
                      {"Recipe", recipe ? Json(recipe->Id) : Json(nullptr)},
                      {"Folder", nullptr},
                      {"Url", nullptr}};
    });
    bool ran = false;
    if (args.size() == 2 && args[1] == "new") {
        actions.NewMosaic();
        ran = true;
    } else if (args.size() == 3 && args[2] == "click") {
        actions.OpenMosaicCard(CardIndex(args[1], usage));
        // A click counts as run only if it reached the callback above. A menu row counts as soon
        // as its action was called, whether or not that opened anything.
        ran = opened != nullptr;
    } else if (args.size() == 3) {
        for (const app::MenuItem& item : actions.MosaicMenuItems(CardIndex(args[1], usage))) {
            // The title must match to the letter, and a row without an action is passed over. The
            // search does not stop at a match, so rows that share a title would all run.
            if (Str(item.Text) == args[2] && item.Action) {
                item.Action();
                ran = true;
            }
        }
    } else {
        throw std::invalid_argument(usage);
    }
    actions.SetMosaicOpener({});
    if (!ran) {
        throw std::invalid_argument("hvvm library-run: no such card or menu row");
    }
    // Lets the work set off by the action finish before the status is read for the answer.
    session.Settle();
    return Json{{"Status", Str(session.ViewModel.StatusBar()->Status())},
                {"IsError", session.ViewModel.StatusBar()->IsError()},
                {"Opened", opened}};
}

} // namespace halvorn::hvvm
