/*
 * Lists the external programs detected on this computer and opens a file in one of them by name.
 * With a file given, the detected program is started directly; without one, the shown stack's
 * panel does the opening and the answer is read from the status bar. Detection runs again for each
 * command that uses it, so nothing is kept between calls.
 */
#include "Commands.h"

#include "services/ExternalApps.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/stack/ShownStackPanel.h"

#include <stdexcept>

namespace halvorn::hvvm {

Json RunExternalApps(Session& /*session*/, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("external-apps takes no arguments.");
    }
    Json found = Json::array();
    for (const auto& app : app::ExternalApps::Detect(app::ExternalApps::Roots::FromEnvironment())) {
        found.push_back({{"Name", app.Name}, {"Program", app.Program}, {"LeadingArguments", app.LeadingArguments}});
    }
    return {{"Found", found}};
}

Json RunOpenWith(Session& session, const Arguments& args) {
    if (args.size() != 1 && args.size() != 2) {
        throw std::invalid_argument("usage: open-with NAME [FILE]");
    }
    if (args.size() == 2) {
        for (const auto& app : app::ExternalApps::Detect(app::ExternalApps::Roots::FromEnvironment())) {
            // The name must match exactly, capitals included, and the first program with it is
            // taken.
            if (app.Name == args[0]) {
                // Open answers with a message only when it failed; no value means the program was
                // started.
                if (const auto message = app.Open(args[1])) {
                    throw std::runtime_error(*message);
                }
                return {{"Started", true}};
            }
        }
        throw std::invalid_argument(args[0] + " was not found on this computer.");
    }
    // What the viewer's "Open with" menu does: the file on screen handed to the program of that name.
    auto& vm = session.ViewModel;
    app::ShownStackPanel& shown = *vm.ShownStack();
    const int index = static_cast<int>(shown.OpenWithApps().indexOf(QString::fromStdString(args[0])));
    // indexOf gives -1 for a name that is not in the panel's list.
    if (index < 0) {
        throw std::invalid_argument(args[0] + " was not found on this computer.");
    }
    QString reason;
    // Asked before the opening so the answer can tell which file was meant; Path is empty when
    // there is none. The reason is not passed on, as failures show in Status and IsError.
    const std::optional<std::string> path = shown.OpenWithPath(reason);
    shown.OpenWithAsync(index);
    session.Settle();
    return {{"Status", vm.StatusBar()->Status().toStdString()}, {"IsError", vm.StatusBar()->IsError()}, {"Path", path.value_or("")},
            {"Heading", shown.OpenWithHeading().toStdString()}};
}

} // namespace halvorn::hvvm
