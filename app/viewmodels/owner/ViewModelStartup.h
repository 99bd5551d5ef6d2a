#pragma once

#include "process/tools/ProgramQuery.h"
#include "services/ExternalApps.h"
#include "viewmodels/rail/RailPanel.h"
#include "viewmodels/sky/StarDatabasePanel.h"

#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace halvorn {
class GpuHandOff;
class PlateSolving;
} // namespace halvorn

namespace halvorn::app {

// What the program's start knows besides the settings: whether camera RAW files count as frames, and the
// note of a single-instance lock that failed for another reason than a second start (shown first).
struct ViewModelStartup {
    using ProjectLister = RailPanel::ProjectLister;
    bool IncludeRaw = true;
    std::optional<std::string> LockErrorNote{};
    std::filesystem::path ProgramPath{}; // the program the FITS-viewer switch registers; empty when unknown
    ProjectLister ListProjects{};
    QString ProjectsFolder{}; // where projects are kept, named by the rail's hint
    // Gives freed memory back after a delay when the condition still holds then (MemoryTrim::Soon).
    std::function<void(std::function<bool()>, std::chrono::milliseconds)> TrimMemory{};
    // Where the outside programs are looked for; none: this process's PATH.
    std::optional<ExternalApps::Roots> ProgramRoots{};
    // How long a found outside program may take to say what it is (the settings window's rows).
    std::chrono::milliseconds ProgramAnswerTime = ProgramQuery::TimeLimit;
    // The graphics card the stacker may use, kept by the owner; none: no card is offered.
    GpuHandOff* Gpu = nullptr;
    // The program's one solving service, shared with the editor; none: the view model makes its own.
    std::shared_ptr<PlateSolving> Solving{};
    // Where the star database may be found or come from; empty: only the installed one.
    StarDatabasePanel::Sources StarDbSources{};
    // Opens the observation-log service's sign-in page; none: the desktop's browser through xdg-open.
    std::function<bool(const std::string&)> OpenBrowser{};
    // What each stack made from the stack card passes before it reads a frame (StackPanel::Needs::StartGate).
    std::function<void(std::stop_token)> StackStartGate{};
};

} // namespace halvorn::app
