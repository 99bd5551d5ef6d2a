#pragma once

#include "display/Stretch.h"
#include "pictures/FloatBuffer.h"
#include "stacking/FrameStacker.h"
#include "stackrecords/StackOptions.h"
#include "stackrecords/StackResult.h"

#include "gpu/WarpedFrame.h"
#include "stacking/processor/FrameStackerPrepared.h"

#include <memory>
#include <string>
#include <vector>

namespace halvorn {

// The live build-up of a GPU stack: each warped frame the library hands back is added into weighted sums, and a
// step is reported after every frame and once more from the finished stack, as the processor stack reports them.
class GpuBuildUp {
public:
    GpuBuildUp(const StackOptions& options, const FrameStacker::BuildUpCallback& report)
        : m_options(options), m_report(report) {}

    // The reference's calibrated planes: the stretch of every later step is fitted to them.
    void OnReference(const std::vector<std::vector<float>>& planes, int width, int height,
                     const std::vector<double>& gains, const std::vector<double>& sky);
    // A warped frame added; nothing before the reference.
    void OnWarped(const tarnwick::WarpedFrame& frame);
    // The finished stack as the last step: weight 1 wherever it has data, sums that give the stack back.
    void Final(const StackResult& result, int total);

private:
    void Report(int added, int total, const processor::Prepared& frame, double noise, bool final);

    const StackOptions& m_options;
    const FrameStacker::BuildUpCallback& m_report;
    int m_width = 0;
    int m_height = 0;
    std::vector<double> m_gains;
    std::vector<double> m_sky;
    FloatBuffer m_weight;
    std::vector<FloatBuffer> m_sums;
    std::shared_ptr<const std::vector<Stretch::Curve>> m_curves;
    double m_weightTotal = 0;
    double m_exposureTotal = 0;
};

} // namespace halvorn
