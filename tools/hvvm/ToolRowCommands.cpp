/*
 * Reports what the settings window says about each outside program, after setting the path of one
 * of them if asked. The arguments are checked in full before a row is touched; then all rows are
 * started, waited for together and read.
 */
#include "Commands.h"

#include "viewmodels/common/StarNetAstroSetting.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/prompts/PromptsPanel.h"
#include "viewmodels/settings/SettingsPanel.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace halvorn::hvvm {
namespace {

constexpr const char* ToolsUsage = "usage: hvvm tools [--set RcAstro|GraXpert|StarNet2|DeepSNR PATH|none]";

} // namespace

// The settings window's four outside-program rows, refreshed as the window refreshes them when it opens, each
// waited for until its program has answered (or was killed for not answering).
Json RunTools(Session& session, const Arguments& args) {
    app::SettingsPanel& settings = *session.ViewModel.Settings();
    // The names serve both as the words accepted after --set and as the keys of the answer.
    const std::vector<std::pair<std::string, app::StarNetAstroSetting*>> rows{
        {"RcAstro", settings.RcAstroSetting()},
        {"GraXpert", settings.GraXpertSetting()},
        {"StarNet2", settings.StarNetSetting()},
        {"DeepSNR", settings.DeepSnrSetting()}};
    // Empty means that no path was given to set, and then each row is only refreshed.
    std::optional<std::pair<app::StarNetAstroSetting*, std::string>> chosen;
    if (!args.empty()) {
        if (args.size() != 3 || args[0] != "--set") {
            throw std::invalid_argument(ToolsUsage);
        }
        for (const auto& [name, row] : rows) {
            if (name == args[1]) {
                // The word "none" is handed on as an empty path.
                chosen.emplace(row, args[2] == "none" ? std::string() : args[2]);
            }
        }
        // A name that matches no row leaves this empty, and the usage is thrown before a path has
        // changed.
        if (!chosen) {
            throw std::invalid_argument(ToolsUsage);
        }
    }
    for (const auto& [name, row] : rows) {
        // The chosen row gets its new path in place of the refresh, not in addition to it. With
        // "--set GraXpert PATH" the other three rows are refreshed.
        if (chosen && chosen->first == row) {
            row->SetPathAsync(QString::fromStdString(chosen->second));
        } else {
            row->RefreshAsync();
        }
    }
    // True while at least one row is still waiting for its program.
    const auto refreshing = [&rows] {
        for (const auto& entry : rows) {
            if (entry.second->IsRefreshing()) {
                return true;
            }
        }
        return false;
    };
    // The rows were all started before this wait, so the 60 seconds cover them together and are
    // not counted per program.
    if (!session.WaitUntil([&] { return !refreshing(); }, std::chrono::seconds(60))) {
        throw std::runtime_error("hvvm: the outside programs did not answer in time");
    }
    session.Settle();
    Json result = Json::object();
    for (const auto& [name, row] : rows) {
        result[name] = {{"Heading", row->Heading().toStdString()},
                        {"Text", row->Text().toStdString()},
                        {"Note", row->Note().toStdString()},
                        {"IsCustom", row->IsCustom()}};
    }
    result["NightVisionTip"] = session.ViewModel.Prompts()->NightVisionTip().toStdString();
    return result;
}

} // namespace halvorn::hvvm
