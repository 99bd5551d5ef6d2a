#pragma once

#include "measure/FrameResult.h"
#include "pictures/FitsWriter.h"
#include "stacking/FrameStacker.h"
#include "stacking/buildup/RegionFrame.h"
#include "stackrecords/BuildUpFocus.h"
#include "viewmodels/records/MasterPlan.h"
#include "workflow/FramePreview.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {
class GpuHandOff;
struct StackProgress;
} // namespace halvorn

namespace halvorn::app {

// One stack made from the window, as values the run's own thread owns: the lights in stack order, the switches, the
// masters and the stack file. It hands them to the night-stacking workflow (the same one `hvtool stack` runs), which
// chooses the reference as hvtool does, then renders the preview and words the frames left out, all on the run's
// thread. Progress goes to the callback from that thread.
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
        int Reference = 0;                  // the frame the others were registered to, in Frames
        std::optional<PlateSolution> ReferencePlate{}; // where that frame points on the sky
        FitsWriter::Cards Cards{};
        int UsedFrames = 0;
        double Seconds = 0;
        // What the build-up's detail is made again from: the frames used in the order they were added, the
        // stack's sky per plane, layout, colour kind and size.
        std::vector<RegionFrame> RegionFrames{};
        std::vector<double> PlaneSky{};
        std::optional<BayerLayout> Layout{};
        bool Bilinear = false;
        int Width = 0;
        int Height = 0;
    };

    // The live build-up of a run: the point its detail is centred on (moved by the user while it runs) and where
    // its steps and rejection maps go, from the run's thread.
    struct BuildUp {
        std::shared_ptr<BuildUpFocus> Focus{};
        FrameStacker::BuildUpCallback Steps{};
        FrameStacker::RejectionCallback Rejections{};
    };

    StackRun(std::vector<FrameResult> lights, Switches switches, MasterPlan masters, std::filesystem::path out,
             int previewSide, GpuHandOff* gpu);

    // Stacks and writes the file through "<out>.part"; a stop ends it with StackCancelled and nothing written.
    Finished Run(std::stop_token stop, const std::function<void(const StackProgress&)>& progress,
                 const BuildUp& buildUp) const;
    Finished Run(std::stop_token stop, const std::function<void(const StackProgress&)>& progress) const;

private:
    std::vector<FrameResult> m_lights;
    Switches m_switches;
    MasterPlan m_masters;
    std::filesystem::path m_out;
    int m_previewSide;
    GpuHandOff* m_gpu;
};

} // namespace halvorn::app
