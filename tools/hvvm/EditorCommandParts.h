#pragma once

#include "Session.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class QImage;

namespace halvorn::app {
class EditorViewModel;
class SaveProjectDialogModel;
}

namespace halvorn::hvvm {

// What the editor's commands share across their files.

// An editor operation may run this long before a command gives up waiting for it.
inline constexpr std::chrono::minutes IdleLimit{10};

// Refuses a command with the editor's usage.
[[noreturn]] void RefuseUsage();
// The open editor; throws "No editor is open." without one.
app::EditorViewModel& OpenEditor(Session& session);
// A number or a whole number of a command, in the invariant culture; a clear error for anything else.
double Number(const std::string& text);
int Integer(const std::string& text);
// The values after each option of a command: "--png OUT" gives png = OUT; anything else is refused.
std::map<std::string, std::string> Options(const Arguments& args, std::size_t from,
                                           std::initializer_list<std::string_view> known);
// Writes a shown bitmap as PNG through "<path>.part"; an absent bitmap writes nothing.
void WritePng(const QImage& image, const std::string& path);
// Runs one operation of the editor's runner and watches it: the state after it, with the run's reports.
Json Watched(Session& session, app::EditorViewModel& editor, std::optional<double> cancelAt,
             const std::function<void()>& start);

// open-project FOLDER, save-project [NAME] [--cancel-at F], closing [--owner|--quit].
Json OpenProject(Session& session, const Arguments& args);
Json SaveProject(Session& session, const Arguments& args);
Json Closing(Session& session, const Arguments& args);
// recovery [restore|discard]: the recovery project the editor kept of unsaved work.
Json Recovery(Session& session, const Arguments& args);
// The save-project dialog's texts, its name and the folder it names.
Json DialogJson(const app::SaveProjectDialogModel& dialog);

// stars-from INDEX|--file PATH [--cancel-at F], watched.
Json StarsFrom(Session& session, const Arguments& args);
// pick-background X Y: the pick mode on, then the canvas's click at that picture pixel.
Json PickBackground(Session& session, const Arguments& args);
// stamp-source X Y, stamp "x,y;..." [--interval MS], stamp-heal true|false, resize-stamp bigger|smaller.
Json Stamp(Session& session, const Arguments& args, const std::string& what);

} // namespace halvorn::hvvm
