#include "Commands.h"

#include "viewmodels/MainViewModel.h"
#include "viewmodels/library/LibraryPanel.h"

#include <stdexcept>

namespace halvorn::hvvm {

Json RunLibrary(Session& session, const Arguments& args) {
    const std::string usage = "usage: hvvm library [--filter all|temporary|saved] [--search TEXT] [--thumbs]";
    app::LibraryPanel& library = *session.ViewModel.Library();
    bool thumbs = false;
    library.OpenView();
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--filter" && i + 1 < args.size()) {
            library.SetLibraryStackFilter(QString::fromStdString(args[++i]));
        } else if (args[i] == "--search" && i + 1 < args.size()) {
            library.SetLibraryStackSearch(QString::fromStdString(args[++i]));
        } else if (args[i] == "--thumbs") {
            thumbs = true;
        } else {
            throw std::invalid_argument(usage);
        }
    }
    // The listing lands first; with --thumbs the thumbnails it asked for too.
    const bool done = session.WaitUntil([&] { return thumbs ? !library.IsBusy() : !library.IsListing(); },
                                        std::chrono::minutes(10));
    if (!done) {
        throw std::runtime_error("hvvm: the library was not read");
    }
    session.Settle();
    Json cards = Json::array();
    for (const app::LibraryPanel::Card* card : library.Shown()) {
        cards.push_back({{"Target", card->Stack.Target.toStdString()},
                         {"Filter", card->Stack.Filter.toStdString()},
                         {"Subtitle", card->Stack.Subtitle.toStdString()},
                         {"Badge", card->Stack.Badge.toStdString()},
                         {"Path", card->Stack.Entry.Path},
                         {"ThumbnailWidth", card->Thumbnail.isNull() ? Json(nullptr) : Json(card->Thumbnail.width())}});
    }
    return {{"LibraryStacks", cards}, {"LibraryStacksNote", library.LibraryStacksNote().toStdString()}};
}

} // namespace halvorn::hvvm
