#pragma once

#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/ViewModelServices.h"

#include <memory>

namespace halvorn {
class FrameFiles;
struct NumberCulture;
class PlateSolving;
} // namespace halvorn

namespace halvorn::app {

class AsyncRunner;
class MainViewModel;
class NightVision;
class ScanCache;
class SettingsSaver;
class StatusBarPanel;

// What every family of panels is built with: the owner it reaches the other families' panels through (they are
// built in turn, so a reaction asks for them when it runs), the state several panels read, and the collaborators
// all panels share.
struct PanelContext {
    MainViewModel& Owner;
    SettingsSaver& Settings;
    ScanCache* Cache; // absent when the scan database could not be opened
    const NightVision& Night;
    FrameFiles& Files;
    AsyncRunner& Runner;
    ViewModelServices Services;
    StatusBarPanel& Status;
    const NumberCulture& Culture;
    // The selection, the viewer mode and what runs: each value written by the panel that owns it, read by the rest.
    PanelState& State;
    std::shared_ptr<PlateSolving> Solving;
};

} // namespace halvorn::app
