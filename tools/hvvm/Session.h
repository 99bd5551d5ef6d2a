#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace halvorn::app {
class MainViewModel;
class NightVision;
struct AppSettings;
} // namespace halvorn::app

namespace halvorn::hvvm {

using Arguments = std::vector<std::string>;
using Json = nlohmann::ordered_json;

// What every command works on: the one view model of the run, built as the program builds it.
struct Session {
    app::MainViewModel& ViewModel;
    app::AppSettings& Settings;
    const app::NightVision& Night;

    // Runs the event loop until the test holds or the time is up; whether it holds.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Lets queued work (continuations, settings saves) run.
    void Settle();
};

} // namespace halvorn::hvvm
