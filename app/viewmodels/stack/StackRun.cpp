#include "viewmodels/stack/StackRun.h"

#include "display/StackPreview.h"
#include "pictures/FitsReader.h"
#include "stackrecords/StackProgress.h"
#include "workflow/StackNight.h"

#include <chrono>

namespace halvorn::app {
namespace {

constexpr int PreviewLevel = 0; // the stack shown as the build-up view first shows it

} // namespace

StackRun::StackRun(std::vector<FrameResult> lights, int reference, Switches switches, MasterPlan masters,
                   std::filesystem::path out, int previewSide, GpuHandOff* gpu)
    : m_lights(std::move(lights)), m_reference(reference), m_switches(switches), m_masters(std::move(masters)),
      m_out(std::move(out)), m_previewSide(previewSide), m_gpu(gpu) {}

StackRun::Finished StackRun::Run(std::stop_token stop,
                                 const std::function<void(const StackProgress&)>& progress) const {
    const auto started = std::chrono::steady_clock::now();
    StackNight::Request request{.Lights = m_lights, .Out = m_out, .Gpu = m_gpu};
    request.Options.ReferenceIndex = m_reference;
    request.Options.AutoReference = std::ranges::none_of(
        m_lights, [](const FrameResult& light) { return light.Measured && light.StarFwhm() > 0; });
    request.Options.RejectOutliers = m_switches.RejectOutliers;
    request.Options.UseGpu = m_switches.UseGpu;
    request.Options.BilinearDebayer = m_switches.FullResolution;
    const auto pathOf = [](const std::optional<std::string>& path) {
        return path ? std::optional<std::filesystem::path>(*path) : std::nullopt;
    };
    request.ExposureSec = m_masters.Shared.Exposure;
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
    const StackNight::Outcome outcome = StackNight::Run(request, progress, stop, nullptr, nullptr);
    const StackResult& result = outcome.Result;

    Finished finished{.Frames = outcome.Frames, .Cards = outcome.Cards, .UsedFrames = result.UsedFrames()};
    std::vector<std::span<const float>> planes;
    for (const FloatBuffer& plane : *result.Planes) {
        planes.emplace_back(plane.data(), plane.size());
    }
    finished.Preview = StackPreview::Render(planes, result.Width, result.Height, result.ChannelGains, result.PlaneSky,
                                            m_previewSide, PreviewLevel);
    for (const StackFrameInfo& frame : result.Frames) {
        if (!frame.Used) {
            finished.LeftOut.push_back(std::filesystem::path(frame.Path).filename().string() + " (" +
                                       frame.Reason.value_or("not used") + ")");
        }
    }
    finished.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return finished;
}

} // namespace halvorn::app
