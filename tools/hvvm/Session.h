#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
class MainViewModel;
class NightVision;
struct AppSettings;
struct ViewModelServices;
} // namespace halvorn::app

namespace halvorn::hvvm {

struct EditorSession;
struct WorkflowSession;
using Arguments = std::vector<std::string>;
using Json = nlohmann::ordered_json;

// What every command works on: the one view model of the run, built as the program builds it.
struct Session {
    app::MainViewModel& ViewModel;
    app::AppSettings& Settings;
    const app::NightVision& Night;
    const app::ViewModelServices& Services;
    // The run's one editor, once "editor open" made it.
    std::shared_ptr<EditorSession> Editor{};
    // The run's one workflow window model, once "workflow open" made it.
    std::shared_ptr<WorkflowSession> Workflow{};

    // Runs the event loop until the test holds or the time is up; whether it holds.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Lets queued work (continuations, settings saves) run.
    void Settle();
};

} // namespace halvorn::hvvm
