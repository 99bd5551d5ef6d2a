#pragma once

#include "measure/Star.h"
#include "registration/RecentPartners.h"
#include "registration/StarRegistration.h"
#include "stacking/FrameStacker.h"
#include "stacking/processor/FrameStackerLoaded.h"
#include "stacking/processor/FrameStackerOpening.h"
#include "stacking/processor/FrameStackerPrepared.h"
#include "stacking/processor/FreedMemory.h"
#include "stackrecords/FramePassSteps.h"
#include "stackrecords/StackOptions.h"
#include "stackrecords/StackProgress.h"
#include "stackrecords/StackResult.h"

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::processor {

class RawCache;

// The state of one processor stack, from its first frame to its result (Combine): the first pass's steps in
// FrameStackerCombine.cpp (FramePass takes them in turn), the rejection pass and the result in
// FrameStackerRejection.cpp.
class FrameStackerRun : private FramePassSteps {
public:
    // The setup outlives the run.
    FrameStackerRun(const std::vector<std::string>& paths, const StackSetup& setup, std::stop_token stop,
                    RawCache* cache);
    ~FrameStackerRun();
    FrameStackerRun(const FrameStackerRun&) = delete;
    FrameStackerRun& operator=(const FrameStackerRun&) = delete;

    void FirstPass();
    // The frames used, in input order; fails with "No frame could be used." when there are none.
    std::vector<int> UsedFrames() const;
    void SecondPass(const std::vector<int>& used);
    StackResult Finish(const std::vector<int>& used);

private:
    void Lap(const std::string& key);
    void CheckStop() const;
    void Report(StackProgress::Pass phase, int done, int total, int skipped) const;
    // The frame in work is given back: its planes to the buffer pool, its picture's pooled samples too.
    void ReleaseCurrent();
    // Waits for the read of order position k (started ahead, or now), after starting the read of position k + 1.
    Opening ReadAhead(const std::vector<int>& order, std::size_t k, bool secondPass);
    const CalibrationMasters* MastersOf(int frame) const;

    // The first pass's steps, on the processor.
    void Starting(int position, int skipped) override;
    FrameShape Read(int frame, int position) override;
    void Calibrate(int frame, bool reference) override;
    FrameLook Measure(int frame) override;
    RegistrationResult TakeAsReference(int frame, const FrameLook& look) override;
    std::optional<RegistrationResult> Register(int frame) override;
    double Scale(int frame, const RegistrationResult& registration) override;
    void Add(int frame, const FrameKept& kept) override;
    void LeaveOut(int frame, const FrameLeftOut& left) override;
    // The photometry aperture, halved on super-pixel colour planes.
    double ApertureRadius() const;
    void SetUpReference(Prepared& prepared, const std::vector<Star>& stars, double fwhm, double radius);
    std::optional<RegistrationResult> RegisterFrame(const std::vector<Star>& stars);
    void FitSkyPolynomials(Prepared& prepared, bool reference);

    std::vector<std::span<const float>> PlaneViews(const std::vector<FloatBuffer>& planes) const;

    const std::vector<std::string>& m_paths;
    const CalibrationMasters* m_masters;
    StackOptions m_options;
    const StackSetup::ProgressCallback& m_progress;
    std::stop_token m_stop;
    const StackSetup::BuildUpCallback& m_buildUp;
    const StackSetup::RejectionCallback& m_rejection;
    RawCache* m_cache;
    const NumberCulture& m_culture;
    const PictureDecoder& m_pictures;
    FreedMemory m_freed;

    std::vector<std::string> m_notes;
    std::map<std::string, double> m_timings;
    std::chrono::steady_clock::time_point m_lastLap;
    std::vector<int> m_order;
    std::vector<std::optional<Prepared>> m_prepared;

    // The frame in work and the one read ahead.
    Opening m_current;
    Loaded m_loaded;
    std::vector<Star> m_stars; // of the frame in work
    std::future<Opening> m_ahead;

    // The stack's size and planes, fixed by the reference, and the running sums of the first pass.
    int m_width = 0;
    int m_height = 0;
    int m_planes = 0;
    double m_dataUnit = 1; // one count of the reference's data
    FloatBuffer m_weightSum;
    std::vector<FloatBuffer> m_sums;
    std::vector<FloatBuffer> m_spreads;
    std::vector<std::uint8_t> m_coverage;
    // The second pass's weight sums and sums per plane.
    std::vector<FloatBuffer> m_weightSums2;
    std::vector<FloatBuffer> m_sums2;

    std::unique_ptr<StarRegistration> m_registrar;
    std::map<std::pair<double, double>, double> m_referenceFlux;
    double m_referenceNoise = 0;
    double m_referenceSky = 0;
    double m_referenceFwhm = 0;
    std::vector<double> m_referencePlaneSky;
    std::vector<double> m_gains{1.0};
    std::vector<std::vector<float>> m_referenceMedians;
    int m_tileRows = 0;
    int m_tileCols = 0;
    std::shared_ptr<const std::vector<Stretch::Curve>> m_curves;
    std::optional<BayerLayout> m_layout;
    RecentPartners<Star> m_recent;

    int m_added = 0;
    double m_weightTotal = 0;
    double m_exposureTotal = 0;
};

} // namespace halvorn::processor
