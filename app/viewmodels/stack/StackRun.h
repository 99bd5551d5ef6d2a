#pragma once

#include "measure/FrameResult.h"
#include "pictures/FitsWriter.h"
#include "viewmodels/masters/MasterPlan.h"
#include "workflow/FramePreview.h"

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {
class GpuHandOff;
struct StackProgress;
} // namespace halvorn

namespace halvorn::app {

// One stack made from the window, as values the run's own thread owns: the lights in stack order, the reference,
// the switches, the masters and the stack file. It hands them to the night-stacking workflow (the same one `hvtool stack`
// runs), then renders the preview and words the frames left out, all on the run's thread. Progress goes to the
// callback from that thread.
class StackRun {
public:
    struct Switches {
        bool RejectOutliers = true;
        bool UseGpu = true;
        bool FullResolution = false; // full-size colour planes of a colour mosaic
    };

    struct Finished {
        PreviewImage Preview{};
        std::vector<std::string> LeftOut{}; // "name.fits (reason)" of each frame not used, in the lights' order
        std::vector<std::string> Frames{};  // the paths given to the stack, in order
        FitsWriter::Cards Cards{};
        int UsedFrames = 0;
        double Seconds = 0;
    };

    StackRun(std::vector<FrameResult> lights, int reference, Switches switches, MasterPlan masters,
             std::filesystem::path out, int previewSide, GpuHandOff* gpu);

    // Stacks and writes the file through "<out>.part"; a stop ends it with StackCancelled and nothing written.
    Finished Run(std::stop_token stop, const std::function<void(const StackProgress&)>& progress) const;

private:
    std::vector<FrameResult> m_lights;
    int m_reference;
    Switches m_switches;
    MasterPlan m_masters;
    std::filesystem::path m_out;
    int m_previewSide;
    GpuHandOff* m_gpu;
};

} // namespace halvorn::app
