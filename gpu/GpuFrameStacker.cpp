/*
 * Stacks FITS frames on the GPU in two passes and returns the result with a record for each input
 * frame. The entry method builds a one-use run object, which sets up sizes, buffers and the
 * reference, then lets FramePass call back into it frame by frame: read, calibrate, measure,
 * register, warp and store, or leave out. Those callbacks share the member fields describing the
 * frame in work, so they depend on being called in that order and for one frame at a time. The
 * second pass integrates the stored warped planes slab by slab and builds a luminance plane for
 * colour data. Disk reads run one frame ahead, alternating between two slots.
 */
#include "GpuFrameStacker.h"

#include "DeviceChoice.h"
#include "FitsFormat.h"
#include "FrameReadAhead.h"
#include "ReferenceSelection.h"
#include "SlabScratchStore.h"
#include "StackCancelledException.h"
#include "Stage1GpuCalibrator.h"
#include "Stage2StarDetector.h"
#include "Stage3GpuWarper.h"
#include "Stage3StarRegistrar.h"
#include "Stage4BackgroundAndWeighting.h"
#include "Stage5SlabIntegrator.h"

#include "common/ReaderErrors.h"
#include "measure/QualityWeightAndSkyFit.h"
#include "registration/ProcessingOrder.h"
#include "registration/RecentPartners.h"
#include "registration/ReferenceSkyTilesOnFrame.h"
#include "stackrecords/FramePass.h"
#include "stackrecords/TransferCounts.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace tarnwick {

using halvorn::FrameKept;
using halvorn::FrameLeftOut;
using halvorn::FrameLook;
using halvorn::FrameShape;
using halvorn::RegistrationResult;
using halvorn::StackFrameInfo;
using halvorn::StackProgress;
using halvorn::StackResult;
using halvorn::TransferCounts;

namespace {

using halvorn::QualityWeightAndSkyFit;

constexpr int QuadStars = 60;
constexpr int MaxStars = 1000;
constexpr double RegistrationTolerancePx = 3.0;
constexpr int DetectionTile = 64;
constexpr int SkyTile = 128;
constexpr int MinimumPixels = 4;
constexpr double DefaultSaturation = 59000;
constexpr double SaturationShare = 0.92;
constexpr double SlabMemoryFraction = 0.35;
constexpr double FullScale = 65535;
constexpr double UnitRangeLimit = 1.5;
constexpr int RangeProbeRows = 64;

using Clock = std::chrono::steady_clock;

// Seconds per timing key, and the copies between host and device over the same stretches, measured from a mark
// that each recording moves on.
class StageTimer {
public:
    explicit StageTimer(const Accelerator& accelerator)
        : m_accelerator(accelerator), m_counted(accelerator.Counters()) {}

    // Starts a fresh stretch and drops whatever passed since the last mark, so time spent between
    // steps is charged to no key.
    void Mark() {
        m_mark = Clock::now();
        m_counted = m_accelerator.Counters();
    }
    // Adds to the key instead of replacing it, so a stage that runs once per frame ends up with
    // its total. The mark moves to the same instant that was measured, so back-to-back Record
    // calls leave no gap and count nothing twice.
    void Record(const std::string& key, std::map<std::string, double>& timings) {
        const auto now = Clock::now();
        timings[key] += std::chrono::duration<double>(now - m_mark).count();
        m_mark = now;
        const CounterSnapshot counted = m_accelerator.Counters();
        TransferCounts& transfers = m_transfers[key];
        transfers.BytesToDevice += counted.BytesToDevice - m_counted.BytesToDevice;
        transfers.BytesToHost += counted.BytesToHost - m_counted.BytesToHost;
        transfers.CopiesToDevice += counted.CopiesToDevice - m_counted.CopiesToDevice;
        transfers.CopiesToHost += counted.CopiesToHost - m_counted.CopiesToHost;
        m_counted = counted;
    }
    // Moves the map out, so it belongs at the end of a run, after the last Record.
    std::map<std::string, TransferCounts> TakeTransfers() { return std::move(m_transfers); }

private:
    const Accelerator& m_accelerator;
    Clock::time_point m_mark = Clock::now();
    CounterSnapshot m_counted;
    std::map<std::string, TransferCounts> m_transfers;
};

// Multiplies in 64 bits, where two ints cannot overflow, and refuses results that do not fit 32
// bits. 46340 x 46340 = 2147395600 passes; 46341 x 46341 = 2147488281 throws.
int CheckedProduct(int a, int b, const char* what) {
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    if (product > std::numeric_limits<std::int32_t>::max()) {
        throw std::overflow_error(fmt::format("The {} of {} x {} pixels is too large to stack.", what, a, b));
    }
    return static_cast<int>(product);
}

// One count of the data: 1/65535 for float frames whose central rows lie within 0 ... 1.5, else 1.
double DataUnitOf(const FitsMetadata& reference) {
    // Integer and 64-bit float frames keep a unit of 1 without their pixels being read.
    if (reference.BitPix != -32 || reference.Width <= 0 || reference.Height <= 0) {
        return 1;
    }
    // Probes a centred band instead of the whole frame: with a height of 4000, 64 rows starting at
    // row 1968. Shorter frames are read in full.
    const int rows = std::min(reference.Height, RangeProbeRows);
    const int first = (reference.Height - rows) / 2;
    std::vector<std::byte> raw(static_cast<std::size_t>(rows) * reference.Width * 4);
    FitsFormat::ReadRawPayloadBytes(reference.Path,
                                    reference.DataOffset + static_cast<std::int64_t>(first) * reference.Width * 4, raw);
    std::vector<float> values;
    values.reserve(raw.size() / 4);
    for (std::size_t i = 0; i < raw.size(); i += 4) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, raw.data() + i, 4);
        // FITS stores its floats big-endian, so the bytes are swapped before the header's scale
        // and zero are applied. The memcpy above avoids an unaligned or type-punned read.
        const float value = std::bit_cast<float>(__builtin_bswap32(bits)) * reference.BScale + reference.BZero;
        // NaN and infinite pixels must go: NaN has no order, and nth_element needs one. If nothing
        // finite is left, the unit stays 1.
        if (std::isfinite(value)) {
            values.push_back(value);
        }
    }
    if (values.empty()) {
        return 1;
    }
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    // The median decides, so a few bright pixels above the limit do not change the answer. A
    // median of 0.02 gives 1/65535, a median of 800 gives 1.
    return *middle <= UnitRangeLimit ? 1 / FullScale : 1;
}

// Tells a header that states an exposure from one that does not, so that WarpAndStore can pass 0
// for the latter.
bool HasExposureCard(const FitsMetadata& metadata) {
    return metadata.Header.contains("EXPTIME") || metadata.Header.contains("EXPOSURE") ||
           metadata.Header.contains("LIVETIME");
}

// What the staged run knows of a frame while it goes through the stages.
struct FrameMeasure {
    double Sky = 0;
    double Noise = 0;
    double StarSize = 0;
    // One sky level per output plane. For a mono frame its single entry equals Sky; for a colour
    // frame Sky comes from the luminance and these from the three planes.
    std::vector<double> PlaneSky;
    std::vector<kernels::GpuStar> Stars;
};

// The state of one Stack call: the first pass's steps on the device (FramePass takes them in turn), then stage 5.
// Members are released in reverse order of declaration, so the read-ahead (declared last) is waited for before the
// read slots it writes go.
class StagedRun : private halvorn::FramePassSteps {
public:
    // Paths, options, masters and the progress callback are kept as a view, references and a
    // pointer, not copied, so the caller must keep them alive until Run returns.
    StagedRun(Accelerator& accelerator, Stream& stream, std::span<const std::string> paths,
              const GpuCalibrationMasters* masters, const GpuStackOptions& options,
              const GpuFrameStacker::Progress& progress, std::stop_token stop)
        : m_accelerator(accelerator), m_stream(stream), m_paths(paths), m_sharedMasters(masters), m_options(options),
          m_progress(progress), m_stop(std::move(stop)), m_timer(accelerator) {}

    StackResult Run();

private:
    void SetUp();
    StackResult Integrate();

    // The first pass's steps, on the device: stages 1 to 4.
    void Starting(int position, int skipped) override;
    FrameShape Read(int frame, int position) override;
    void Calibrate(int frame, bool reference) override;
    FrameLook Measure(int frame) override;
    RegistrationResult TakeAsReference(int frame, const FrameLook& look) override;
    std::optional<RegistrationResult> Register(int frame) override;
    double Scale(int frame, const RegistrationResult& registration) override;
    void Add(int frame, const FrameKept& kept) override;
    void LeaveOut(int frame, const FrameLeftOut& left) override;

    void StartRead(int position);
    std::optional<RegistrationResult> RegisterFrame(const FrameMeasure& frame);
    void WarpAndStore(int f, const FitsMetadata& metadata, const FrameMeasure& frame, const RegistrationResult& reg,
                      double ratio, double weight);
    // Views the first m_outputPixels floats of a buffer. It fits buffers in output size, not the
    // two raw ones, which are sized to the undebayered frame.
    BufferView PlaneView(const DeviceBuffer& buffer) const { return buffer.View(0, m_outputPixels * sizeof(float)); }
    // The plane stage 4 measures and stage 2 searches: a colour frame's luminance, a mono frame's own plane.
    BufferView DetectionPlane() const { return m_mosaic ? PlaneView(*m_detection) : PlaneView(m_calibrated[0]); }
    std::vector<std::vector<float>> HostCopies(const std::vector<DeviceBuffer>& planes);
    // Stages 1-4 (calibrate, detect, warp) are the first pass, stage 5's sigma-clipping integration the second.
    void Report(StackProgress::Pass phase, int done, int total, int skipped) const {
        if (m_progress) {
            m_progress(StackProgress{.Phase = phase, .OnGpu = true, .Done = done, .Total = total, .Skipped = skipped});
        }
    }

    Accelerator& m_accelerator;
    Stream& m_stream;
    std::span<const std::string> m_paths;
    const GpuCalibrationMasters* m_sharedMasters;
    const GpuStackOptions& m_options;
    const GpuFrameStacker::Progress& m_progress;
    std::stop_token m_stop;

    StageTimer m_timer;
    std::map<std::string, double> m_timings;
    std::vector<std::string> m_notes;
    // Index into m_paths. It starts as the clamped option and may be replaced by the automatic
    // scan, which has to happen before m_order is built from it.
    int m_reference = 0;
    FitsMetadata m_referenceHeader;
    int m_width = 0;
    int m_height = 0;
    bool m_mosaic = false;
    bool m_superPixel = false;
    int m_planes = 1;
    int m_outWidth = 0;
    int m_outHeight = 0;
    std::size_t m_outputPixels = 0;
    double m_dataUnit = 1;
    std::vector<int> m_order;
    // Indexed like m_paths, whatever order the frames are worked in. An entry still empty at the
    // end is reported as "not processed".
    std::vector<std::optional<StackFrameInfo>> m_outcomes;
    // Maps a store slot to its frame index, with m_weights running parallel. If m_used is {4, 0,
    // 2}, slot 1 holds frame 0 and m_weights[1] is that frame's weight.
    std::vector<int> m_used;
    std::vector<float> m_weights;
    double m_referenceSky = 0;
    double m_referenceNoise = 0;
    double m_referenceStarSize = 0;
    std::vector<double> m_referencePlaneSky;
    // Sky tile medians of the reference, one vector per plane, left by WarpAndStore for the
    // gradient fit of the other frames. They are filled only when normalising.
    std::vector<std::vector<float>> m_referenceTileMedians;
    std::vector<double> m_channelGains;
    std::optional<BayerLayout> m_layout;
    halvorn::RecentPartners<kernels::GpuStar> m_recent;
    std::vector<float> m_hostPlane;
    // The frame in work: its header and what stages 2 and 4 measured of it.
    FitsMetadata m_metadata;
    int m_slot = 0; // the read slot it came through
    FrameMeasure m_frame;

    // Set only when the caller passed no shared masters. Being declared before m_stage1, it is
    // destroyed after it.
    std::optional<GpuCalibrationMasters> m_ownMasters;
    std::optional<Stage1GpuCalibrator> m_stage1;
    std::optional<Stage4BackgroundAndWeighting> m_stage4;
    std::optional<Stage2StarDetector> m_stage2;
    std::optional<Stage3GpuWarper> m_warper;
    std::optional<Stage5SlabIntegrator> m_stage5;
    std::optional<DeviceBuffer> m_rawA;
    std::optional<DeviceBuffer> m_rawB;
    std::optional<DeviceBuffer> m_starScratch1;
    std::optional<DeviceBuffer> m_starScratch2;
    std::optional<DeviceBuffer> m_detection;
    std::optional<SlabScratchStore> m_store;
    std::vector<DeviceBuffer> m_calibrated;
    std::vector<DeviceBuffer> m_warped;
    std::optional<Stage3StarRegistrar> m_registrar;
    // Its reading function holds a reference to *m_stage1, so stage 1 must not be replaced or
    // destroyed while this exists.
    std::optional<FrameReadAhead> m_readAhead;
};

// SetUp has to come first, as it fills the order FramePass walks and starts the first read.
// Integrate needs the slots, weights and reference values the first pass leaves behind.
StackResult StagedRun::Run() {
    SetUp();
    halvorn::FramePass(*this, m_paths, m_options.Stack, m_options.Culture).Run(m_order);
    return Integrate();
}

void StagedRun::SetUp() {
    const int count = static_cast<int>(m_paths.size());
    // Keeps the index usable whatever the option says: with 10 frames, -1 becomes 0 and 12 becomes
    // 9. A negative option also asks for the automatic scan further down.
    m_reference = std::clamp(m_options.Stack.ReferenceIndex, 0, count - 1);
    m_notes.push_back(AcceleratorNote(m_accelerator.Info()));
    m_timer.Mark();
    // Frame size, mosaic flag and data unit for the whole run come from this header. They are not
    // taken again if the scan below settles on another frame as reference.
    m_referenceHeader = FitsFormat::ParseHeaderFast(m_paths[m_reference]);
    m_width = m_referenceHeader.Width;
    m_height = m_referenceHeader.Height;
    if (m_width <= 0 || m_height <= 0) {
        throw halvorn::InvalidDataException(
            fmt::format("{} holds no image in its primary header.", m_paths[m_reference]));
    }
    m_mosaic = m_referenceHeader.IsMosaic();
    m_planes = m_mosaic ? 3 : 1;
    m_superPixel = m_mosaic && m_options.DebayerMode == OscDebayerMode::SuperPixel;
    const auto size = m_mosaic ? Stage1GpuCalibrator::DebayeredSize(m_width, m_height, m_options.DebayerMode)
                               : std::array<int, 2>{m_width, m_height};
    m_outWidth = size[0];
    m_outHeight = size[1];
    // Both the raw and the output size are checked before any plane is allocated, because the
    // luminance kernel later takes the pixel count as a 32-bit integer.
    CheckedProduct(m_width, m_height, "frame");
    m_outputPixels = static_cast<std::size_t>(CheckedProduct(m_outWidth, m_outHeight, "stack"));
    m_dataUnit = DataUnitOf(m_referenceHeader);
    m_referencePlaneSky.assign(static_cast<std::size_t>(m_planes), 0.0);
    m_channelGains.assign(static_cast<std::size_t>(m_planes), 1.0);
    if (m_sharedMasters != nullptr) {
        m_notes.insert(m_notes.end(), m_sharedMasters->Notes().begin(), m_sharedMasters->Notes().end());
    } else {
        // Without shared masters an object with empty raw masters is built, so stage 1 is handed a
        // masters object in either case and Calibrate needs no separate path.
        m_ownMasters.emplace(m_accelerator, m_width, m_height, GpuCalibrationMasters::RawMasters{},
                             GpuCalibrationMasters::RawPreparation{.IsMosaic = m_mosaic,
                                                                   .DarkExposure = std::nullopt,
                                                                   .SubtractOffsetFromDark = false,
                                                                   .DataUnit = m_dataUnit},
                             std::vector<std::string>{});
    }
    m_timer.Record("0_Setup", m_timings);

    m_stage1.emplace(m_accelerator, m_sharedMasters != nullptr ? *m_sharedMasters : *m_ownMasters, m_dataUnit);
    m_stage4.emplace(m_accelerator);
    m_stage2.emplace(m_accelerator, m_options.DetectionFwhm);
    m_warper.emplace(m_accelerator);
    m_stage5.emplace(m_accelerator);
    // The raw buffers hold the frame before debayering, while the star scratch buffers below match
    // the output, which can have another size when the mosaic is debayered.
    const auto framePixels = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    m_rawA.emplace(m_accelerator.AllocateOf<float>(framePixels));
    m_rawB.emplace(m_accelerator.AllocateOf<float>(framePixels));
    m_starScratch1.emplace(m_accelerator.AllocateOf<float>(m_outputPixels));
    m_starScratch2.emplace(m_accelerator.AllocateOf<float>(m_outputPixels));
    // With a single frame there is nothing to choose from. The scan borrows the star scratch
    // buffers, which no frame uses yet, and takes the stop token so that it can be cancelled too.
    if ((m_options.Stack.AutoReference || m_options.Stack.ReferenceIndex < 0) && count >= 2) {
        m_reference = SelectBestReferenceIndex(
            {.Device = m_accelerator,
             .Queue = m_stream,
             .Backgrounds = *m_stage4,
             .Stars = *m_stage2,
             .Scratch1 = m_starScratch1->View(),
             .Scratch2 = m_starScratch2->View()},
            {.Paths = m_paths, .Width = m_width, .Height = m_height, .Mosaic = m_mosaic}, m_options, m_notes, m_stop);
        m_timer.Record("0b_AutoReferenceScan", m_timings);
    }
    for (int p = 0; p < m_planes; ++p) {
        m_calibrated.push_back(m_accelerator.AllocateOf<float>(m_outputPixels));
        m_warped.push_back(m_accelerator.AllocateOf<float>(m_outputPixels));
    }
    m_detection.emplace(m_accelerator.AllocateOf<float>(m_outputPixels));

    // A row count of 1 or more from the options wins; zero or less means it is worked out from the
    // device's memory. Either value still goes through FitSlabRows.
    const int wanted = m_options.Stack.GpuSlabRows >= 1
                           ? m_options.Stack.GpuSlabRows
                           : GpuDeviceContext::ComputeOptimalSlabRows(m_accelerator.Info().MemoryBytes, m_outWidth,
                                                                      m_outHeight, count, SlabMemoryFraction);
    // A slab of every frame is one device slab or one upload in stage 5.
    const int rows = GpuDeviceContext::FitSlabRows(wanted, m_outWidth, count, m_accelerator.Info().MaxAllocationBytes);
    // Room is made for every input frame, since how many will align is not known yet. Integrate
    // later narrows the store to the slots really filled.
    m_store.emplace(count, m_planes, m_outWidth, m_outHeight, rows, &m_accelerator, m_options.Stack.GpuSlabHostLimit,
                    m_options.Stack.GpuSlabDeviceBudget);
    m_notes.push_back(fmt::format("row-slabbing: {} slab(s) of {} rows ({})", m_store->NumSlabs(), m_store->SlabRows(),
                                  m_store->StorageTierDescription()));
    m_hostPlane.resize(m_outputPixels);
    m_order = GpuFrameStacker::ProcessingOrder(count, m_reference);
    m_outcomes.resize(static_cast<std::size_t>(count));
    // Comes last because the read needs both m_stage1 and m_order. The first Read call collects
    // it.
    StartRead(0);
}

// Starts reading the frame at a position in m_order, not at an index in m_paths. Slots alternate
// (positions 0, 1, 2, 3 use 0, 1, 0, 1), so the read of the next frame does not write over the one
// being calibrated.
void StagedRun::StartRead(int position) {
    if (!m_readAhead) {
        m_readAhead.emplace([&stage1 = *m_stage1](const std::string& path, int slot) {
            return stage1.PreloadRawFitsPayload(path, slot);
        });
    }
    m_readAhead->Start(m_paths[m_order[static_cast<std::size_t>(position)]], position % 2);
}

void StagedRun::Starting(int position, int skipped) {
    // In the first pass a stop request is looked at between frames, so the frame in work is
    // finished before the exception leaves.
    if (m_stop.stop_requested()) {
        throw StackCancelledException();
    }
    Report(StackProgress::Pass::Aligning, position, static_cast<int>(m_paths.size()), skipped);
}

FrameShape StagedRun::Read(int /*frame*/, int position) {
    m_timer.Mark();
    m_slot = position % 2;
    // A read error is held back until the next read has been started. If it were thrown at once
    // and the caller went on to the next frame, that frame's Collect would have no read of its own
    // to wait for.
    std::exception_ptr failure;
    try {
        m_metadata = m_readAhead->Collect();
    } catch (...) {
        failure = std::current_exception();
    }
    m_timer.Record("Stage0_DiskReadWait", m_timings);
    // The last position has no successor to read ahead.
    if (position + 1 < static_cast<int>(m_order.size())) {
        StartRead(position + 1);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    // The shape comes from this frame's own header, not the reference's, so the caller can compare
    // the two before the later steps run.
    return {.Width = m_metadata.Width,
            .Height = m_metadata.Height,
            .Planes = m_metadata.IsMosaic() ? 3 : 1,
            .DataUnit = m_dataUnit};
}

void StagedRun::Calibrate(int f, bool /*reference*/) {
    const FitsMetadata& metadata = m_metadata;
    const int slot = m_slot;
    // Stage 1.
    m_timer.Mark();
    // A frame's own masters win over the shared ones, which win over the empty set made in SetUp.
    // FrameMasters may be shorter than the frame list or hold nulls; both fall back.
    const GpuCalibrationMasters* masters = m_sharedMasters != nullptr ? m_sharedMasters : &*m_ownMasters;
    if (f < static_cast<int>(m_options.FrameMasters.size()) && m_options.FrameMasters[f] != nullptr) {
        masters = m_options.FrameMasters[f];
    }
    // Set for each frame, since the one before may have switched stage 1 to masters of its own.
    m_stage1->SetMasters(*masters);
    // A mono frame is calibrated straight into its plane, which serves as the detection plane until it is
    // normalised after stage 2: no copies of the frame on the device.
    const BufferView target = m_mosaic ? m_rawA->View() : PlaneView(m_calibrated[0]);
    m_stage1->CalibratePreloadedSlotOnGpu(metadata, slot, target, m_stream,
                                          {.DarkScale = std::nullopt,
                                           .Pedestal = 0.0f,
                                           .ClampNegative = false,
                                           .CosmeticThreshold = m_options.CosmeticThreshold,
                                           .Scratch = m_rawB->View()});
    if (m_mosaic) {
        // The Bayer layout is settled once, from a host copy of the first mosaic calibrated, and
        // the later frames are debayered with it. This spares them the copy back and adds the
        // check's note only once.
        if (!m_layout) {
            m_stream.Synchronize();
            const auto mosaic = m_stream.Read<float>(m_rawA->View());
            const auto checked = metadata.Bayer->Validate(mosaic, m_width, m_height);
            m_layout = checked.Layout;
            if (!checked.Note.empty()) {
                m_notes.push_back(checked.Note);
            }
        }
        m_stage1->LaunchDebayer(m_stream, m_rawA->View(), PlaneView(m_calibrated[0]), PlaneView(m_calibrated[1]),
                                PlaneView(m_calibrated[2]), PlaneView(*m_detection), *m_layout, m_options.DebayerMode);
    }
    // Waits for the device, so the time recorded covers the work itself and not just its queueing,
    // and the read slot is done with before it is filled again.
    m_stream.Synchronize();
    m_timer.Record("Stage1_IngestCalibrateDebayer", m_timings);
}

// Must run before Register, which dereferences m_registrar, and before frames are added, which use
// the reference's sky. The planes still hold calibrated values here, as normalising waits until
// WarpAndStore, so gains and callbacks see the data before its sky is changed.
RegistrationResult StagedRun::TakeAsReference(int f, const FrameLook& /*look*/) {
    const FrameMeasure& frame = m_frame;
    m_registrar.emplace(m_accelerator, frame.Stars, QuadStars, MaxStars);
    m_referenceSky = frame.Sky;
    m_referenceNoise = frame.Noise;
    m_referenceStarSize = frame.StarSize;
    m_referencePlaneSky = frame.PlaneSky;
    // A super-pixel output pixel stands for a 2 x 2 cell of the mosaic, so the radius is halved to
    // cover the same patch of sky: 6 becomes 3. Measure does the same, and the two should stay in
    // step.
    const double aperture = m_superPixel ? m_options.Stack.ApertureRadius / 2 : m_options.Stack.ApertureRadius;
    if (m_mosaic) {
        const std::array<BufferView, 3> planes = {PlaneView(m_calibrated[0]), PlaneView(m_calibrated[1]),
                                                  PlaneView(m_calibrated[2])};
        // A caller's own measurement replaces the built-in one and costs a copy of all three
        // planes to the host. The gains are passed on to the callback and the result; the planes
        // themselves are not multiplied by them here.
        if (m_options.MeasureColourGains) {
            m_channelGains = m_options.MeasureColourGains(HostCopies(m_calibrated), m_outWidth, m_outHeight, f);
        } else {
            const auto gains = MeasureStarColorGains(m_stream, planes, m_outWidth, m_outHeight, frame.Stars,
                                                     m_referencePlaneSky, aperture);
            m_channelGains.assign(gains.begin(), gains.end());
        }
        const auto& gains = m_channelGains;
        const auto& culture = m_options.Culture;
        m_notes.push_back(fmt::format("color balance from stars: red x{}, green x{}, blue x{}",
                                      culture.Format(gains[0], "0.00"), culture.Format(gains[1], "0.00"),
                                      culture.Format(gains[2], "0.00")));
    }
    if (m_options.OnReferenceReady) {
        m_options.OnReferenceReady(HostCopies(m_calibrated), m_outWidth, m_outHeight, m_channelGains,
                                   m_referencePlaneSky);
    }
    m_timer.Record("Stage3_Registration", m_timings);
    // The reference matches itself: no shift, a flux ratio of 1 and all its registrar's stars as
    // inliers. The match list is empty but not null, so it can be dereferenced like any other.
    return RegistrationResult{.Transform = SimilarityTransform::Identity(),
                              .Inliers = m_registrar->ReferenceStarCount(),
                              .RmsPx = 0,
                              .FluxRatio = 1,
                              .Matches = std::make_shared<std::vector<RegistrationResult::Match>>()};
}

std::optional<RegistrationResult> StagedRun::Register(int /*frame*/) {
    auto registration = RegisterFrame(m_frame);
    // Only frames that registered are remembered, because a later frame can use one as a stepping
    // stone only if its transform is known.
    if (registration) {
        m_recent.Add(m_frame.Stars, registration->Transform);
    }
    // Without a Mark of its own, this stretch runs from the end of star detection and is charged
    // for failed registrations as well.
    m_timer.Record("Stage3_Registration", m_timings);
    return registration;
}

double StagedRun::Scale(int /*frame*/, const RegistrationResult& registration) {
    return registration.FluxRatio;
}

void StagedRun::Add(int f, const FrameKept& kept) {
    WarpAndStore(f, m_metadata, m_frame, kept.Registration, kept.Scale, kept.Weight);
}

// Records why a frame was dropped. It takes no store slot and no weight, so the slots stay without
// gaps. A frame given up before Measure has no look, and its sky and noise are then written as 0.
void StagedRun::LeaveOut(int f, const FrameLeftOut& left) {
    m_outcomes[f] = StackFrameInfo{.Path = m_paths[f],
                                   .Used = false,
                                   .Reason = left.Reason,
                                   .NotAligned = left.NotAligned,
                                   .Registration = left.Registration,
                                   .Sky = left.Look ? left.Look->Sky : 0,
                                   .Noise = left.Look ? left.Look->Noise : 0,
                                   .Weight = 0,
                                   .Scale = left.Scale,
                                   .PlaneSky = left.Look ? left.Look->PlaneSky : std::vector<double>{}};
}

// Measures the background first, because star detection takes it as input. It has to run before
// WarpAndStore, which normalises the calibrated planes in place; for a mono frame that plane is
// also the detection plane.
FrameLook StagedRun::Measure(int /*frame*/) {
    const FitsMetadata& metadata = m_metadata;
    FrameMeasure& frame = m_frame;
    // Clears what the previous frame left. Without this the PlaneSky entries appended below would
    // pile up, and the first three would still belong to an older frame.
    frame = FrameMeasure{};
    const GpuTileBackground background =
        m_stage4->ComputeTileBackground(m_stream, DetectionPlane(), m_outWidth, m_outHeight, DetectionTile);
    frame.Sky = background.SkyLevel;
    frame.Noise = background.Noise;
    if (m_mosaic) {
        for (int p = 0; p < m_planes; ++p) {
            frame.PlaneSky.push_back(
                m_stage4->MeasureSkyLevel(m_stream, PlaneView(m_calibrated[p]), m_outWidth, m_outHeight, SkyTile));
        }
    } else {
        frame.PlaneSky = {frame.Sky};
    }
    m_timer.Record("Stage4_BackgroundAndNoise", m_timings);

    const double aperture = m_superPixel ? m_options.Stack.ApertureRadius / 2 : m_options.Stack.ApertureRadius;
    // A usable header value is cut to 92 percent, so 65535 gives about 60292. Otherwise the
    // default is scaled to the data: 59000 with a unit of 1, about 0.900 with a unit of 1/65535.
    const double saturation = metadata.HasSaturate && metadata.Saturate > 0 ? SaturationShare * metadata.Saturate
                                                                            : DefaultSaturation * m_dataUnit;
    frame.Stars = m_stage2->DetectStars(m_stream, DetectionPlane(), m_outWidth, m_outHeight, background,
                                        m_starScratch1->View(), m_starScratch2->View(),
                                        {.ThresholdSigma = m_options.DetectionSigma,
                                         .Saturation = static_cast<float>(saturation),
                                         .ApertureRadius = static_cast<float>(aperture),
                                         .MinPixels = MinimumPixels});
    frame.StarSize = Stage4BackgroundAndWeighting::MeasureFramePsfQuality(frame.Stars).EffectiveFwhm;
    m_timer.Record("Stage2_StarDetection", m_timings);
    return {.Sky = frame.Sky, .Noise = frame.Noise, .Fwhm = frame.StarSize, .PlaneSky = frame.PlaneSky};
}

// Gives RecentPartners three ways to register a frame: straight against the reference, against the
// stars of a recently registered frame, and against the reference again from a starting transform.
// All three share the same minimum of matches and pixel tolerance.
std::optional<RegistrationResult> StagedRun::RegisterFrame(const FrameMeasure& frame) {
    return m_recent.Register(
        [&] {
            return m_registrar->Register(m_stream, frame.Stars, m_options.Stack.MinScale, m_options.Stack.MaxScale,
                                         m_options.Stack.MinMatches, RegistrationTolerancePx);
        },
        [&](const std::vector<kernels::GpuStar>& stars) {
            // A registrar is built for this one attempt, with the partner's stars in the
            // reference's place. Its transform therefore leads to the partner, not to the
            // reference.
            Stage3StarRegistrar partner(m_accelerator, stars, QuadStars, MaxStars);
            return partner.Register(m_stream, frame.Stars, m_options.Stack.MinScale, m_options.Stack.MaxScale,
                                    m_options.Stack.MinMatches, RegistrationTolerancePx);
        },
        [&](const SimilarityTransform& start) {
            // Goes back to the real reference's stars, so the outcome is relative to the reference
            // and not to the partner the start came through.
            return m_registrar->RegisterFrom(frame.Stars, start, m_options.Stack.MinMatches, RegistrationTolerancePx);
        });
}

// Normalises, flattens, warps and stores one frame, in that order. It overwrites the calibrated
// planes, so whatever needs their original values has to run earlier. With Normalize on, the
// reference must pass through here before other frames, which read the tile medians it leaves.
void StagedRun::WarpAndStore(int f, const FitsMetadata& metadata, const FrameMeasure& frame,
                             const RegistrationResult& registration, double ratio, double weight) {
    for (int p = 0; p < m_planes; ++p) {
        const bool normalize = m_options.Stack.Normalize;
        // With Normalize off, every frame gets the reference's sky and a factor of 1, so all go
        // through the same mapping and the differences between them remain.
        Stage4BackgroundAndWeighting::NormalizePlane(
            m_stream, PlaneView(m_calibrated[p]), m_outputPixels,
            static_cast<float>(normalize ? frame.PlaneSky[p] : m_referencePlaneSky[p]),
            static_cast<float>(normalize ? ratio : 1.0));
    }
    // The sky gradient against the reference's comes off where the processor stack takes it off: fitted on the
    // frame's own tiles against the reference's read through the frame's transform, before the warp. Fitted on
    // the warped plane instead, the tiles at a turned frame's uncovered edges bent the fit, and the stack's
    // corners differed from the processor's by several counts.
    if (m_options.Stack.Normalize) {
        const bool reference = f == m_reference;
        // The old medians are cleared first so that index p keeps meaning plane p.
        if (reference) {
            m_referenceTileMedians.clear();
        }
        for (int p = 0; p < m_planes; ++p) {
            const GpuTileBackground tiles =
                m_stage4->ComputeTileBackground(m_stream, PlaneView(m_calibrated[p]), m_outWidth, m_outHeight, SkyTile);
            // The reference only supplies its tiles; there is no gradient against itself to take
            // off.
            if (reference) {
                m_referenceTileMedians.push_back(tiles.HostMedians);
                continue;
            }
            const std::vector<float> seen =
                halvorn::ReferenceSkyTilesOnFrame(m_referenceTileMedians[p], tiles.Rows, tiles.Cols, SkyTile,
                                                  m_outWidth, m_outHeight, registration.Transform);
            const auto polynomial = QualityWeightAndSkyFit::FitDifferentialSkyPolynomial(
                tiles.HostMedians, seen, tiles.Rows, tiles.Cols, SkyTile, m_outWidth, m_outHeight);
            Stage4BackgroundAndWeighting::SubtractSkyPolynomialInPlace(m_stream, PlaneView(m_calibrated[p]), m_outWidth,
                                                                       m_outHeight, polynomial);
        }
    }
    m_stream.Synchronize();
    m_timer.Record("Stage4_BackgroundAndNoise", m_timings);

    const auto offsets = PlaneOffsets(m_layout, m_superPixel);
    const auto limits = GpuFrameStacker::ComputeUndershootLimits(frame.Noise, ratio, m_planes);
    for (int p = 0; p < m_planes; ++p) {
        const auto source = SourceOf(registration.Transform, offsets[p].Dx, offsets[p].Dy);
        m_warper->Warp(m_stream, PlaneView(m_calibrated[p]), PlaneView(m_warped[p]), m_outWidth, m_outHeight,
                       ToDevice(source), m_options.WarpInterpolation != 0, limits[p]);
    }
    // Waits until the loop has warped all three planes, since it works on them together.
    if (m_planes == 3) {
        Stage3GpuWarper::ShareGaps3Planes(m_stream, PlaneView(m_warped[0]), PlaneView(m_warped[1]),
                                          PlaneView(m_warped[2]), m_outputPixels);
    }
    // The next free slot is the number of frames used so far, so slots follow the working order
    // and have no gaps. m_used and m_weights must grow together, as Integrate matches them by
    // slot.
    const int slot = static_cast<int>(m_used.size());
    m_used.push_back(f);
    m_weights.push_back(static_cast<float>(weight));
    for (int p = 0; p < m_planes; ++p) {
        m_store->WriteAlignedFramePlaneFromGpu(m_stream, slot, p, PlaneView(m_warped[p]), m_hostPlane);
    }
    m_stream.Synchronize();
    // The planes are copied to the host only if someone listens. Used already includes this frame,
    // because m_used grew above: the first frame reports 1.
    if (m_options.OnFrameWarped) {
        // A missing exposure card or a value of zero or less is passed on as 0.
        const double exposure = HasExposureCard(metadata) && metadata.Exposure > 0 ? metadata.Exposure : 0;
        const std::vector<std::vector<float>> planes = HostCopies(m_warped);
        m_options.OnFrameWarped(WarpedFrame{.Used = static_cast<int>(m_used.size()),
                                            .Total = static_cast<int>(m_paths.size()),
                                            .Path = m_paths[f],
                                            .Planes = planes,
                                            .Weight = weight,
                                            .Scale = ratio,
                                            .ReferenceNoise = m_referenceNoise,
                                            .Transform = registration.Transform,
                                            .ExposureSec = exposure});
    }
    // RejectedPixels is filled in by Integrate, once the slabs have been combined.
    m_outcomes[f] = StackFrameInfo{.Path = m_paths[f],
                                   .Used = true,
                                   .Registration = registration,
                                   .Sky = frame.Sky,
                                   .Noise = frame.Noise,
                                   .Weight = weight,
                                   .Scale = ratio,
                                   .PlaneSky = frame.PlaneSky};
    m_timer.Record("Stage3_WarpAndSlabWrite", m_timings);
}

// Copies m_planes full planes back from the device. That is costly, so the callers here do it only
// when a callback is set.
std::vector<std::vector<float>> StagedRun::HostCopies(const std::vector<DeviceBuffer>& planes) {
    std::vector<std::vector<float>> copies;
    for (int p = 0; p < m_planes; ++p) {
        copies.push_back(m_stream.Read<float>(PlaneView(planes[p])));
    }
    return copies;
}

StackResult StagedRun::Integrate() {
    if (m_used.empty()) {
        throw std::runtime_error("No frames could be aligned and stacked.");
    }
    Report(StackProgress::Pass::Rejecting, 0, m_store->NumSlabs(), 0);
    m_timer.Mark();
    const int used = static_cast<int>(m_used.size());
    // Rejection needs at least four stacked frames; with three or fewer, NoRejection is used
    // whatever the options ask for.
    const OutlierRejectionMode mode =
        m_options.Stack.RejectOutliers && used >= 4 ? m_options.RejectionMode : OutlierRejectionMode::NoRejection;
    // The store was sized for all input frames, but only the first slots up to this count were
    // written. The rest must stay out of the integration.
    m_store->SetActiveFrameCount(used);
    auto integrated = m_stage5->IntegrateAllSlabs(m_stream, *m_store, m_weights, m_referencePlaneSky, m_referenceNoise,
                                                  {.Mode = mode,
                                                   .KappaLow = static_cast<float>(m_options.Stack.KappaLow),
                                                   .KappaHigh = static_cast<float>(m_options.Stack.KappaHigh),
                                                   .Iterations = m_options.WinsorizedIterations});
    m_timer.Record("Stage5_SlabIntegration", m_timings);
    for (int i = 0; i < used; ++i) {
        // Rejected is ordered by slot, and m_used leads back to the frame. The outcome can be
        // dereferenced because WarpAndStore set one for each frame it gave a slot.
        m_outcomes[m_used[i]]->RejectedPixels = integrated.Rejected[i];
    }

    auto planes = std::make_shared<std::vector<halvorn::FloatBuffer>>(std::move(integrated.Planes));
    std::shared_ptr<const halvorn::FloatBuffer> data;
    if (m_planes == 1) {
        // Points at the first plane while sharing ownership of the whole vector, so mono data
        // needs no second copy and stays valid as long as either pointer lives.
        data = std::shared_ptr<const halvorn::FloatBuffer>(planes, &(*planes)[0]);
    } else {
        // The calibrated and detection buffers serve as work space here; the first pass is over
        // and no frame needs them any more.
        for (int p = 0; p < 3; ++p) {
            m_stream.Upload<float>((*planes)[p], PlaneView(m_calibrated[p]));
        }
        m_stream.Launch("ComputeLuminanceKernel", LaunchExtent::Linear(m_outputPixels),
                        {PlaneView(m_calibrated[0]), PlaneView(m_calibrated[1]), PlaneView(m_calibrated[2]),
                         PlaneView(*m_detection), static_cast<std::int32_t>(m_outputPixels)});
        auto luminance = std::make_shared<halvorn::FloatBuffer>(m_outputPixels);
        m_stream.Download<float>(PlaneView(*m_detection), *luminance);
        // The download has to be complete before the luminance is handed out as the result's data.
        m_stream.Synchronize();
        data = std::move(luminance);
    }
    // The luminance's copies count with the integration's.
    m_timer.Record("Stage5_SlabIntegration", m_timings);

    StackResult result;
    for (std::size_t i = 0; i < m_paths.size(); ++i) {
        result.Frames.push_back(
            m_outcomes[i] ? *m_outcomes[i]
                          : StackFrameInfo{.Path = m_paths[i], .Used = false, .Reason = "not processed", .Weight = 0});
    }
    // The report below counts frames, whereas the first one of this pass counted slabs. It needs
    // result.Frames filled, as UsedFrames relies on it: with 20 frames and 17 used it reports 20
    // of 20 done and 3 skipped.
    const int total = static_cast<int>(m_paths.size());
    // The end of the second pass, with the count of frames given up.
    Report(StackProgress::Pass::Rejecting, total, total, total - result.UsedFrames());
    result.Data = std::move(data);
    result.Planes = std::move(planes);
    result.Layout = m_mosaic ? m_layout : std::nullopt;
    result.ChannelGains = m_channelGains;
    result.PlaneSky = m_referencePlaneSky;
    result.Width = m_outWidth;
    result.Height = m_outHeight;
    result.Coverage = std::make_shared<std::vector<std::uint8_t>>(std::move(integrated.Coverage));
    result.ReferenceNoise = m_referenceNoise;
    result.ReferenceSky = m_referenceSky;
    // Notes, timings and transfers are moved out of the run, so Integrate can be called only once
    // and nothing may be recorded after this.
    result.Notes = std::move(m_notes);
    result.Timings = std::move(m_timings);
    result.Transfers = m_timer.TakeTransfers();
    return result;
}

} // namespace

// Both masters and options may be null: no masters means the empty set made in SetUp, no options
// means the defaults.
StackResult GpuFrameStacker::Stack(std::span<const std::string> fitsPaths, const GpuCalibrationMasters* masters,
                                   const GpuStackOptions* options, const Progress& progress,
                                   std::stop_token stop) const {
    // An empty list has to stop here, as SetUp would otherwise clamp the reference index between 0
    // and -1, which std::clamp does not allow.
    if (fitsPaths.empty()) {
        throw std::invalid_argument("No FITS frames provided to stack.");
    }
    // Declared before the run because the run keeps a reference to its options and must not
    // outlive them.
    const GpuStackOptions defaults;
    StagedRun run(m_accelerator, m_stream, fitsPaths, masters, options != nullptr ? *options : defaults, progress,
                  std::move(stop));
    return run.Run();
}

std::vector<int> GpuFrameStacker::ProcessingOrder(int count, int reference) {
    return halvorn::ProcessingOrder(count, reference);
}

// Returns one limit per plane, so planes should be 1 or 3 to match the caller's indexing. Noise 10
// at ratio 1.2 gives a base of 36: mono gets 36, colour gets 72, about 50.9 and 72 for red, green
// and blue.
std::vector<float> GpuFrameStacker::ComputeUndershootLimits(double noise, double ratio, int planes) {
    // The floor keeps the limit above zero for a frame without measured noise. With 0.001 as the
    // first argument, std::max also returns the floor when the product is NaN.
    const double base = 3 * std::max(0.001, noise * ratio);
    if (planes == 3) {
        return {static_cast<float>(2 * base), static_cast<float>(1.4142135623730951 * base),
                static_cast<float>(2 * base)};
    }
    return {static_cast<float>(base)};
}

} // namespace tarnwick
