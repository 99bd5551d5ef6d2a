/*
 * Turns a list of measured frames, the switches and the chosen masters into one request to the
 * night stacking, then reduces its outcome to what a caller shows and records. The inputs are
 * fixed at construction and a run is const, so its working state is local to the call. The run
 * blocks the calling thread; the stop token and the progress callback are handed on to the
 * stacking. Afterwards the preview, the list of frames left out and the registered frames in
 * stacking order are derived from the outcome.
 */
#include "viewmodels/stack/StackRun.h"

#include "display/StackPreview.h"
#include "pictures/FitsReader.h"
#include "stackrecords/StackProgress.h"
#include "workflow/StackNight.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace halvorn::app {
namespace {

constexpr int PreviewLevel = 0; // the stack shown as the build-up view first shows it
constexpr int BuildUpPreviewSide = 2400; // of the build-up's whole picture

// The frames used with a registration, in the order the stack added them.
std::vector<RegionFrame> RegionFramesOf(const StackNight::Outcome& outcome) {
    // Each frame is paired with its step, because Result.Frames and Steps share an index but not
    // the order of adding. With Steps {2, -1, 0, 1} and all frames used and registered, the result
    // holds frames 2, 3, 0.
    std::vector<std::pair<int, RegionFrame>> ordered;
    const std::vector<StackFrameInfo>& frames = outcome.Result.Frames;
    // Bounded by both lists: a frame without an entry in Steps is left out instead of being read
    // past the end.
    for (std::size_t i = 0; i < frames.size() && i < outcome.Steps.size(); ++i) {
        const StackFrameInfo& frame = frames[i];
        if (outcome.Steps[i] < 0 || !frame.Used || !frame.Registration) {
            continue;
        }
        // Without a sky per plane, the single value becomes a list of one, so Sky is never empty.
        std::vector<double> sky = frame.PlaneSky.empty() ? std::vector<double>{frame.Sky} : frame.PlaneSky;
        ordered.emplace_back(outcome.Steps[i],
                             RegionFrame{.Path = frame.Path,
                                         .Transform = frame.Registration->Transform,
                                         .Sky = std::make_shared<const std::vector<double>>(std::move(sky)),
                                         .Scale = frame.Scale,
                                         .Weight = frame.Weight,
                                         .Noise = frame.Noise});
    }
    // Sorts by the step alone, so a RegionFrame needs no ordering of its own.
    std::ranges::sort(ordered, {}, &std::pair<int, RegionFrame>::first);
    std::vector<RegionFrame> region;
    for (auto& [step, frame] : ordered) {
        region.push_back(std::move(frame));
    }
    return region;
}

} // namespace

// The GPU hand-off is a plain pointer that is not owned here; it has to outlive the run.
StackRun::StackRun(std::vector<FrameResult> lights, Switches switches, MasterPlan masters, std::filesystem::path out,
                   int previewSide, GpuHandOff* gpu)
    : m_lights(std::move(lights)), m_switches(switches), m_masters(std::move(masters)), m_out(std::move(out)),
      m_previewSide(previewSide), m_gpu(gpu) {}

StackRun::Finished StackRun::Run(std::stop_token stop,
                                 const std::function<void(const StackProgress&)>& progress) const {
    return Run(std::move(stop), progress, BuildUp{});
}

StackRun::Finished StackRun::Run(std::stop_token stop, const std::function<void(const StackProgress&)>& progress,
                                 const BuildUp& buildUp) const {
    const auto started = std::chrono::steady_clock::now();
    StackNight::Request request{.Lights = m_lights, .Out = m_out, .ChooseReference = true, .Gpu = m_gpu};
    request.Options.RejectOutliers = m_switches.RejectOutliers;
    request.Options.UseGpu = m_switches.UseGpu;
    request.Options.BilinearDebayer = m_switches.FullResolution;
    request.Options.CropCentre = buildUp.Focus;
    request.Options.PreviewSize = BuildUpPreviewSide;
    const auto pathOf = [](const std::optional<std::string>& path) {
        return path ? std::optional<std::filesystem::path>(*path) : std::nullopt;
    };
    request.ExposureSec = m_masters.Shared.Exposure;
    // Only the first light is read, and its range serves all the masters, so this branch needs at
    // least one light. The stop token is not passed to this reading or to the loading.
    if (m_masters.PerNight()) {
        // Each night's set is read once; the masters are brought to the lights' units, which a light's pixels tell.
        const SampleRange units = CalibrationMasters::RangeOf(FitsReader::Read(m_lights.front().Path));
        request.FrameMasters = MasterPlan::Load(m_masters.PerFrame, units);
    } else {
        request.Dark = pathOf(m_masters.Shared.Dark);
        request.Bias = pathOf(m_masters.Shared.Bias);
        request.Flat = pathOf(m_masters.Shared.Flat);
        request.DarkFlat = pathOf(m_masters.Shared.DarkFlat);
    }
    const StackNight::Outcome outcome = StackNight::Run(request, progress, stop, buildUp.Steps, buildUp.Rejections);
    const StackResult& result = outcome.Result;

    // Reference is an index into m_lights, which is how the plate of the chosen frame is found.
    Finished finished{.Frames = outcome.Frames,
                      .Reference = outcome.Reference,
                      .ReferencePlate = m_lights[static_cast<std::size_t>(outcome.Reference)].Plate,
                      .Cards = outcome.Cards,
                      .UsedFrames = result.UsedFrames(),
                      .RegionFrames = RegionFramesOf(outcome),
                      .PlaneSky = result.PlaneSky,
                      .Layout = result.Layout,
                      .Bilinear = result.BilinearColour,
                      .Width = result.Width,
                      .Height = result.Height};
    // The spans only borrow the plane buffers, so the outcome must stay alive until the preview is
    // rendered.
    std::vector<std::span<const float>> planes;
    for (const FloatBuffer& plane : *result.Planes) {
        planes.emplace_back(plane.data(), plane.size());
    }
    finished.Preview = StackPreview::Render(planes, result.Width, result.Height, result.ChannelGains, result.PlaneSky,
                                            m_previewSide, PreviewLevel);
    // A frame "a.fits" with the reason "few stars" is listed as "a.fits (few stars)"; one without
    // a reason reads "a.fits (not used)".
    for (const StackFrameInfo& frame : result.Frames) {
        if (!frame.Used) {
            finished.LeftOut.push_back(std::filesystem::path(frame.Path).filename().string() + " (" +
                                       frame.Reason.value_or("not used") + ")");
        }
    }
    // The time includes loading the masters and rendering the preview, not just the stacking.
    finished.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return finished;
}

} // namespace halvorn::app
