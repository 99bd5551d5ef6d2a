/*
 * Drives the save panel and reports how the save ended. The two save commands start an
 * asynchronous call, block in one shared wait until the panel is no longer saving, and only then
 * read the status bar. A save that fails therefore comes back as Status and IsError, while one
 * that takes too long is thrown as an exception.
 */
#include "Commands.h"

#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/saving/SavePanel.h"

#include <stdexcept>

namespace halvorn::hvvm {
namespace {

std::string Text(const QString& text) {
    return text.toStdString();
}

void WaitForSave(Session& session) {
    const app::SavePanel& save = *session.ViewModel.Save();
    // Ends as soon as IsSaving is false, whether or not a file was written; callers must read the
    // status bar to tell which.
    if (!session.WaitUntil([&] { return !save.IsSaving(); }, std::chrono::minutes(10))) {
        throw std::runtime_error("hvvm: the save did not finish in time");
    }
    session.Settle();
}

} // namespace

Json RunSaveStack(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--stretch" && i + 1 < args.size()) {
            const std::string& level = args[++i];
            // Compared as text before the conversion, because std::stoi alone would read "1x" as
            // 1.
            if (level != "0" && level != "1" && level != "2") {
                throw std::invalid_argument("hvvm: --stretch takes 0, 1 or 2");
            }
            vm.Save()->SetSaveStretch(std::stoi(level));
        } else if (out.empty() && !args[i].starts_with("--")) {
            out = args[i];
        } else {
            // Reached by a second output name, an unknown option, or --stretch as the last
            // argument, where no value follows it.
            throw std::invalid_argument("usage: hvvm save-stack OUT [--stretch 0|1|2]");
        }
    }
    if (out.empty()) {
        throw std::invalid_argument("usage: hvvm save-stack OUT [--stretch 0|1|2]");
    }
    vm.Save()->SaveStackAsync(QString::fromStdString(out));
    WaitForSave(session);
    return {{"Status", Text(vm.StatusBar()->Status())}, {"IsError", vm.StatusBar()->IsError()}};
}

Json RunSavePicture(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm save-picture OUT");
    }
    vm.Save()->SavePictureAsync(QString::fromStdString(args[0]));
    WaitForSave(session);
    // Read after the wait, as the size belongs to the picture that was just saved.
    const QSize size = vm.Save()->LastPictureSize();
    return {{"Status", Text(vm.StatusBar()->Status())}, {"IsError", vm.StatusBar()->IsError()}, {"Width", size.width()},
            {"Height", size.height()}};
}

Json RunSuggestedNames(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm suggested-names");
    }
    const app::SavePanel& save = *session.ViewModel.Save();
    return {{"SuggestedStackFileName", Text(save.SuggestedStackFileName())},
            {"SuggestedPictureFileName", Text(save.SuggestedPictureFileName())}};
}

} // namespace halvorn::hvvm
