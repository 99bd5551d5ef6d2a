/*
 * Runs the stack: each frame is read, calibrated, measured, registered and added to running sums,
 * after which a second pass works on the frames that were used. FramePass drives the first pass
 * through the run's methods, which hand the current frame on through members: Read fills
 * m_current, Calibrate m_loaded, and Measure m_stars. The reference must come first, since it
 * fixes the size, the registrar, the reference fluxes and the sky tiles that later frames are held
 * against. What must outlive a frame's pixels goes into its entry in m_prepared.
 */
#include "stacking/processor/FrameStackerRun.h"

#include "common/EchoedText.h"
#include "common/FailureReason.h"
#include "common/ReaderErrors.h"
#include "display/ColourRender.h"
#include "measure/QualityWeightAndSkyFit.h"
#include "measure/StarDetector.h"
#include "measure/Stats.h"
#include "pictures/FitsImage.h"
#include "registration/ProcessingOrder.h"
#include "registration/ReferenceSkyTilesOnFrame.h"
#include "stacking/CalibrationMasters.h"
#include "stacking/StackCancelled.h"
#include "stacking/buildup/BuildUpSnapshots.h"
#include "stacking/buildup/BuildUpStep.h"
#include "stacking/processor/FrameOpening.h"
#include "stacking/processor/FramePhotometry.h"
#include "stacking/processor/Integration.h"
#include "stacking/processor/Normalisation.h"
#include "stacking/processor/ProcessorStack.h"
#include "stacking/processor/RunningSnapshot.h"
#include "stackrecords/FramePass.h"
#include "stackrecords/StackProgress.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace halvorn::processor {

namespace {

// Shared by the reference's tile medians and those of each frame; the two grids can only be
// compared when the tile size is the same.
constexpr int SkyTileSize = 128;
// Scaled by the data unit before use, so it means the same for ADU and for float samples.
constexpr double LeastNoiseFloor = 0.001; // counts
constexpr int CurveBinsPerPreviewBin = 3;

std::vector<std::span<float>> Writable(std::vector<FloatBuffer>& planes) {
    return {planes.begin(), planes.end()};
}

} // namespace

// The list of paths must not be empty, since the clamp below needs an upper bound of at least 0;
// Combine checks this first.
FrameStackerRun::FrameStackerRun(const std::vector<std::string>& paths, const StackSetup& setup, std::stop_token stop,
                                 RawCache* cache)
    : m_paths(paths), m_masters(setup.Masters), m_options(setup.Options), m_progress(setup.Progress),
      m_stop(std::move(stop)), m_buildUp(setup.BuildUp), m_rejection(setup.Rejection), m_cache(cache),
      m_culture(setup.Culture), m_pictures(setup.Pictures), m_lastLap(std::chrono::steady_clock::now()),
      m_prepared(paths.size()) {
    const int count = static_cast<int>(paths.size());
    // An index out of range is moved to the nearest frame: with 5 frames, 7 becomes 4 and -1
    // becomes 0.
    const int reference = std::clamp(m_options.ReferenceIndex, 0, count - 1);
    m_order = ProcessingOrder(count, reference);
    if (m_masters != nullptr) {
        m_notes = m_masters->Notes;
    }
    if (m_options.FrameMasters) {
        // Many frames may share one set of masters, so sets are told apart by address and each
        // gives its notes once. The common set is passed over because its notes were copied above.
        std::vector<const CalibrationMasters*> seen;
        for (const auto& entry : *m_options.FrameMasters) {
            if (!entry || entry.get() == m_masters || std::ranges::find(seen, entry.get()) != seen.end()) {
                continue;
            }
            seen.push_back(entry.get());
            for (const std::string& note : entry->Notes) {
                // Different sets can carry the same note; comparing the text keeps it from being
                // listed twice.
                if (std::ranges::find(m_notes, note) == m_notes.end()) {
                    m_notes.push_back(note);
                }
            }
        }
    }
}

FrameStackerRun::~FrameStackerRun() {
    // A read still running ahead finishes before its frame is dropped (its RAW cache write included).
    if (m_ahead.valid()) {
        // Waiting without get() leaves any exception in the future, so none can escape from the
        // destructor.
        m_ahead.wait();
    }
    ReleaseCurrent();
}

// Charges the time since the previous lap to `key`, adding up over all frames. A lap thus covers
// everything since the last call, and moving or dropping one shifts its time to the next key.
void FrameStackerRun::Lap(const std::string& key) {
    const auto now = std::chrono::steady_clock::now();
    m_timings[key] += std::chrono::duration<double>(now - m_lastLap).count();
    m_lastLap = now;
}

void FrameStackerRun::CheckStop() const {
    if (m_stop.stop_requested()) {
        throw StackCancelled();
    }
}

void FrameStackerRun::Report(StackProgress::Pass phase, int done, int total, int skipped) const {
    if (m_progress) {
        m_progress(StackProgress{.Phase = phase, .Done = done, .Total = total, .Skipped = skipped});
    }
}

// Called before each frame, after the first pass and from the destructor, so it has to stand being
// repeated: the empty Opening left behind has no image to release a second time.
void FrameStackerRun::ReleaseCurrent() {
    m_loaded.Release();
    if (m_current.Image) {
        m_current.Image->Release();
    }
    m_current = Opening{};
}

// Returns the frame at position k while the next one is already being read. The caller must go
// through `order` one step at a time, because a pending read is taken without checking which frame
// it holds. For k = 0 both order[0] and order[1] are started; k = 1 then takes the pending read
// and starts order[2].
Opening FrameStackerRun::ReadAhead(const std::vector<int>& order, std::size_t k, bool secondPass) {
    // The first pass keeps RAW frames in the cache only when a second pass will read them back.
    RawCache* cache = !secondPass && m_options.RejectOutliers ? m_cache : nullptr;
    const auto start = [&](std::size_t position) {
        const int frame = order[position];
        // The second pass needs the record made by the first, so its order may only hold frames
        // that have one.
        const Prepared* prepared = secondPass ? &*m_prepared[static_cast<std::size_t>(frame)] : nullptr;
        return StartOpen(m_paths[static_cast<std::size_t>(frame)], prepared, cache, secondPass ? 0 : frame, m_pictures,
                         m_stop);
    };
    // Moving the future out leaves m_ahead invalid. After the last position nothing is pending,
    // and the next pass starts with a read of its own.
    std::future<Opening> now = m_ahead.valid() ? std::move(m_ahead) : start(k);
    // The next read starts before the wait below, so that the disk works while this frame is being
    // processed.
    if (k + 1 < order.size()) {
        m_ahead = start(k + 1);
    }
    Opening opening = now.get();
    // A read a stop cut short is no damaged frame: the stack ends here.
    CheckStop();
    return opening;
}

// A frame's own masters win; a list that is too short or an empty entry falls back to the common
// set. That one may be null, which Prepare accepts.
const CalibrationMasters* FrameStackerRun::MastersOf(int frame) const {
    const auto& list = m_options.FrameMasters;
    if (list && static_cast<std::size_t>(frame) < list->size() && (*list)[static_cast<std::size_t>(frame)]) {
        return (*list)[static_cast<std::size_t>(frame)].get();
    }
    return m_masters;
}

// The views own nothing: they hold only while the buffers live and are not reallocated.
std::vector<std::span<const float>> FrameStackerRun::PlaneViews(const std::vector<FloatBuffer>& planes) const {
    return {planes.begin(), planes.end()};
}

void FrameStackerRun::FirstPass() {
    FramePass(*this, m_paths, m_options, m_culture).Run(m_order);
    // Starting releases only the frame before it, so the last frame is let go here.
    ReleaseCurrent();
}

void FrameStackerRun::Starting(int position, int skipped) {
    CheckStop();
    // The previous frame goes before the next is taken up, so that the pixels of two prepared
    // frames are not held together.
    ReleaseCurrent();
    m_freed.LetGo();
    Report(StackProgress::Pass::Aligning, position, static_cast<int>(m_paths.size()), skipped);
}

FrameShape FrameStackerRun::Read(int frame, int position) {
    // The record is made before anything can fail, since LeaveOut writes its reason into it even
    // for a frame that could not be read.
    Prepared& prepared =
        m_prepared[static_cast<std::size_t>(frame)].emplace(Prepared{.Path = m_paths[static_cast<std::size_t>(frame)]});
    // Closes the time spent since the last lap, so that the next one measures only the wait for
    // the read.
    Lap("other");
    m_current = ReadAhead(m_order, static_cast<std::size_t>(position), false);
    Lap("1 read (waiting)");
    if (m_current.Error) {
        // The failure happened on the reading thread and was carried in the Opening; here it
        // reaches the caller's thread.
        std::rethrow_exception(m_current.Error);
    }
    const FitsImage& picture = *m_current.Image;
    const bool bilinear = m_options.BilinearDebayer;
    // Open gives half the mosaic's size, which the bilinear debayer does not lose: a 6000 x 4000
    // mosaic is reported as 3000 x 2000 and doubled back with that debayer, but stays 3000 x 2000
    // without it.
    const FrameShape shape{.Width = m_current.Mosaic && bilinear ? m_current.Width * 2 : m_current.Width,
                           .Height = m_current.Mosaic && bilinear ? m_current.Height * 2 : m_current.Height,
                           .Planes = m_current.Mosaic ? 3 : 1,
                           .DataUnit = DataUnitOf(picture)};
    if (m_current.Kept) {
        prepared.KeptPath = m_current.Kept;
        // The header is copied because the picture is released before the next frame, while the
        // record stays.
        prepared.Header = std::make_shared<const FitsHeader>(picture.Header);
    }
    const auto exposure = picture.GetDouble({"EXPTIME", "EXPOSURE"});
    // A missing, zero, negative or NaN exposure becomes 0 and so adds nothing to the total
    // exposure.
    prepared.Exposure = exposure && *exposure > 0 ? *exposure : 0;
    // The first frame in processing order, not frame 0 of the list, sets the size and the unit of
    // the whole stack. The sums start at zero, as each kept frame is added onto them.
    if (position == 0) {
        m_width = shape.Width;
        m_height = shape.Height;
        m_planes = shape.Planes;
        m_dataUnit = shape.DataUnit;
        const auto pixels = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
        m_weightSum = FloatBuffer(pixels, 0.0f);
        m_sums.assign(static_cast<std::size_t>(m_planes), FloatBuffer(pixels, 0.0f));
        m_spreads.assign(static_cast<std::size_t>(m_planes), FloatBuffer(pixels, 0.0f));
        m_coverage.assign(pixels, 0);
    }
    return shape;
}

void FrameStackerRun::Calibrate(int frame, bool reference) {
    // Only the reference passes m_notes, so the layout's note is not repeated for each frame.
    // m_layout stays with the run, and later mosaics are debayered by the same layout.
    m_loaded = Prepare(m_current.Image, m_current.Mosaic, MastersOf(frame), m_layout, reference ? &m_notes : nullptr,
                       m_options.BilinearDebayer);
    Lap("1 calibrate");
}

// Needs the planes left by Calibrate, and leaves the stars in m_stars for TakeAsReference or
// Register, which must follow before another frame is measured.
FrameLook FrameStackerRun::Measure(int frame) {
    Prepared& prepared = *m_prepared[static_cast<std::size_t>(frame)];
    const std::span<const float> luminance = *m_loaded.Luminance;
    const TileBackground background =
        StarDetector::ComputeTileBackground(luminance, m_width, m_height, StarDetector::DefaultTileSize);
    m_stars = DetectStars(luminance, m_width, m_height, background, *m_loaded.Detect);
    const double fwhm = MeasureEffectiveFwhm(m_stars);
    Lap("1 stars");

    // The median over the tiles keeps a few tiles with odd noise from setting the frame's value.
    prepared.Noise = Stats::Median(std::vector<double>(background.Noise.begin(), background.Noise.end()));
    prepared.Sky = SkyLevel(luminance, m_width, m_height);
    prepared.PlaneSky.clear();
    for (const FloatBuffer& plane : *m_loaded.Planes) {
        // A mono frame's luminance is its plane: its sky is measured once.
        const bool luminancePlane = plane.data() == luminance.data();
        prepared.PlaneSky.push_back(luminancePlane ? prepared.Sky : SkyLevel(plane, m_width, m_height));
    }
    return {.Sky = prepared.Sky, .Noise = prepared.Noise, .Fwhm = fwhm, .PlaneSky = prepared.PlaneSky};
}

double FrameStackerRun::ApertureRadius() const {
    // The option counts pixels of the full mosaic. Three planes without the bilinear debayer are
    // half as wide, so a radius of 8 becomes 4 there.
    return m_options.ApertureRadius / (m_planes == 3 && !m_options.BilinearDebayer ? 2 : 1);
}

// Has to run before any call of Register, as it creates the registrar and stores the reference
// fluxes.
RegistrationResult FrameStackerRun::TakeAsReference(int frame, const FrameLook& look) {
    Prepared& prepared = *m_prepared[static_cast<std::size_t>(frame)];
    SetUpReference(prepared, m_stars, look.Fwhm, ApertureRadius());
    return *prepared.Registration;
}

std::optional<RegistrationResult> FrameStackerRun::Register(int frame) {
    auto registration = RegisterFrame(m_stars);
    if (registration) {
        // Only frames that were registered join the recent ones, since later frames may be matched
        // through their transforms.
        m_recent.Add(m_stars, registration->Transform);
    }
    // Stored even when empty, so the record also shows that no match was found.
    m_prepared[static_cast<std::size_t>(frame)]->Registration = registration;
    return registration;
}

// Must come before Add, which alters the planes in place; a mono frame's luminance is its plane
// and would change with it.
double FrameStackerRun::Scale(int /*frame*/, const RegistrationResult& registration) {
    return ApertureRatio(m_referenceFlux, *m_loaded.Luminance, m_width, m_height, registration, ApertureRadius());
}

// Touches the record only. Nothing of the frame has reached the sums yet, because pixels are added
// in Add alone.
void FrameStackerRun::LeaveOut(int frame, const FrameLeftOut& left) {
    Prepared& prepared = *m_prepared[static_cast<std::size_t>(frame)];
    prepared.Reason = left.Reason;
    prepared.NotAligned = left.NotAligned;
    prepared.Scale = left.Scale;
}

// Puts a kept frame into the running sums. Scale and weight are stored first because the steps
// below read them from the record, and the registration must already be there for its transform.
void FrameStackerRun::Add(int frame, const FrameKept& kept) {
    Prepared& prepared = *m_prepared[static_cast<std::size_t>(frame)];
    const bool reference = frame == m_order.front();
    prepared.Scale = kept.Scale;
    prepared.Weight = kept.Weight;
    Lap("1 align+photometry");

    Normalise(*m_loaded.Planes, m_width, m_height, prepared, m_referencePlaneSky, m_options.Normalize);
    if (m_options.Normalize) {
        // Runs after Normalise for the reference too, so that the tile medians of both are
        // compared at the same level.
        FitSkyPolynomials(prepared, reference);
    }
    Lap("1 normalise");

    const auto offsets = Debayer::PlaneOffsets(m_layout, m_options.BilinearDebayer);
    const auto undershoot = Undershoot(prepared.Noise, prepared.Scale, m_planes, m_dataUnit);
    // Half the reference's noise, but never under 0.001 counts: a noise of 12 ADU gives 6, while a
    // noise of 0 in float samples still leaves 0.001 / 65535, about 1.5e-8.
    const auto floor = static_cast<float>(std::max(LeastNoiseFloor * m_dataUnit, m_referenceNoise * 0.5));
    const auto sums = Writable(m_sums);
    const auto spreads = Writable(m_spreads);
    // The resampled planes come in bands, with `first` telling where a band starts, and go
    // straight into the run's sums.
    ResampleAndCombine(
        *m_loaded.Planes, m_width, m_height, prepared.Registration->Transform, offsets, undershoot,
        [&](std::span<const std::span<const float>> band, std::int64_t first, int count) -> std::int64_t {
            Accumulate({.Planes = band, .First = first, .Count = count, .Weight = prepared.Weight}, floor,
                       {.WeightSum = m_weightSum, .Sums = sums, .Spreads = spreads, .Coverage = m_coverage});
            return 0;
        });
    Lap("1 resample+add");
    // The totals below advance only with a build-up; without one they stay as they were.
    if (m_buildUp && m_curves) {
        // The build-up's picture of the running stack takes a while: a stop that came meanwhile ends the stack
        // before it.
        CheckStop();
        ++m_added;
        m_weightTotal += prepared.Weight;
        m_exposureTotal += prepared.Exposure;
        // The planes share one weight map, so a colour stack gets three views of the same buffer.
        const std::vector<std::span<const float>> weights(static_cast<std::size_t>(m_planes), m_weightSum);
        const std::vector<std::span<const float>> sumViews = PlaneViews(m_sums);
        // The views show the sums as they stand now; the next frame's Add writes into the same
        // buffers.
        m_buildUp(Snapshot(RunningStack{.Weights = weights,
                                        .Sums = sumViews,
                                        .Width = m_width,
                                        .Height = m_height,
                                        .Sky = m_referencePlaneSky,
                                        .Gains = m_gains,
                                        .Curves = m_curves},
                           RunningCount{.Added = m_added,
                                        .Total = static_cast<int>(m_paths.size()),
                                        .SingleNoise = m_referenceNoise,
                                        .WeightTotal = m_weightTotal,
                                        .ExposureTotal = m_exposureTotal,
                                        .Final = false},
                           prepared, m_options));
    }
}

void FrameStackerRun::SetUpReference(Prepared& prepared, const std::vector<Star>& stars, double fwhm, double radius) {
    m_registrar = std::make_unique<StarRegistration>(stars, StarRegistration::StandardQuadStars,
                                                     StarRegistration::StandardMaxStars);
    // The reference lies on itself: no shift, no error, a flux ratio of 1 and all of its stars as
    // inliers.
    prepared.Registration = RegistrationResult{.Transform = SimilarityTransform::Identity(),
                                               .Inliers = m_registrar->ReferenceStars(),
                                               .RmsPx = 0,
                                               .FluxRatio = 1};
    m_referenceNoise = prepared.Noise;
    m_referenceSky = prepared.Sky;
    m_referenceFwhm = fwhm;
    m_referencePlaneSky = prepared.PlaneSky;
    const std::span<const float> luminance = *m_loaded.Luminance;
    for (const PixelPoint& point : m_registrar->ReferencePoints()) {
        // Keyed by the registrar's own coordinates, with which ApertureRatio looks the flux up
        // again. An aperture that could not be measured is stored as NaN and skipped there.
        m_referenceFlux[{point.X, point.Y}] = Aperture(luminance, m_width, m_height, point.X, point.Y, radius);
    }
    const auto planes = PlaneViews(*m_loaded.Planes);
    if (m_planes == 3) {
        // Uses the stars already found by Measure; MeasureColourGains would detect them a second
        // time.
        m_gains = ColourRender::MeasureGains(planes, m_width, m_height, stars, radius);
        m_notes.push_back(fmt::format("color balance from stars: red x{}, green x{}, blue x{}",
                                      m_culture.Format(m_gains[0], "0.00"), m_culture.Format(m_gains[1], "0.00"),
                                      m_culture.Format(m_gains[2], "0.00")));
    } else {
        // One gain for the single plane keeps the list as long as the planes.
        m_gains = {1.0};
    }
    if (m_buildUp) {
        // A preview step of 4 gives bins of 12 pixels; the lower bound keeps the bin at 1 or more.
        const int bin = std::max(1, CurveBinsPerPreviewBin * BuildUpSnapshots::StepFor(m_width, m_options.PreviewSize));
        // Made once from the reference and passed to each snapshot, so the pictures of the growing
        // stack share the same stretch.
        m_curves = std::make_shared<const std::vector<Stretch::Curve>>(
            BuildUpSnapshots::ReferenceCurves(planes, m_width, m_height, bin, m_gains, m_referencePlaneSky));
    }
}

// Offers m_recent three ways to match: the stars against the reference, the stars against a recent
// frame, and a refinement on the reference from a given transform. The second gives a transform
// onto the partner only; the third starts from a known transform and ends on the reference's own
// stars.
std::optional<RegistrationResult> FrameStackerRun::RegisterFrame(const std::vector<Star>& stars) {
    const double tolerance = StarRegistration::StackerTolerancePx;
    return m_recent.Register(
        [&] {
            return m_registrar->Register(stars, m_options.MinScale, m_options.MaxScale, m_options.MinMatches,
                                         tolerance);
        },
        [&](const std::vector<Star>& partner) {
            // A matcher for the partner's stars is built anew on each call, so this way costs more
            // than using the reference's ready one.
            StarRegistration onto(partner, StarRegistration::StandardQuadStars, StarRegistration::StandardMaxStars);
            return onto.Register(stars, m_options.MinScale, m_options.MaxScale, m_options.MinMatches, tolerance);
        },
        [&](const SimilarityTransform& start) {
            return m_registrar->RegisterFrom(stars, start, m_options.MinMatches, tolerance);
        });
}

void FrameStackerRun::FitSkyPolynomials(Prepared& prepared, bool reference) {
    const std::vector<FloatBuffer>& planes = *m_loaded.Planes;
    // The reference is the pattern for the others: its medians are kept and nothing is subtracted
    // from it. The call also fills m_tileRows and m_tileCols, which later frames need to read
    // these medians.
    if (reference) {
        for (const FloatBuffer& plane : planes) {
            m_referenceMedians.push_back(
                ComputeTileMediansCpu(plane, m_width, m_height, SkyTileSize, m_tileRows, m_tileCols));
        }
        return;
    }
    // Without reference tiles there is nothing to fit against, and the frame keeps its sky as it
    // is.
    if (m_referenceMedians.empty()) {
        return;
    }
    std::vector<SkyPolynomial2D> polynomials;
    for (std::size_t i = 0; i < planes.size(); ++i) {
        int rows = 0, cols = 0;
        const std::vector<float> own = ComputeTileMediansCpu(planes[i], m_width, m_height, SkyTileSize, rows, cols);
        // The reference's tiles are brought onto this frame's grid through its transform, so that
        // both lists describe the same piece of sky tile by tile.
        const std::vector<float> seen =
            ReferenceSkyTilesOnFrame(m_referenceMedians[i], m_tileRows, m_tileCols, SkyTileSize, m_width, m_height,
                                     prepared.Registration->Transform);
        polynomials.push_back(QualityWeightAndSkyFit::FitDifferentialSkyPolynomial(own, seen, rows, cols, SkyTileSize,
                                                                                   m_width, m_height));
        // Subtracted before the resampling, while the plane still lies on the grid on which the
        // polynomial was fitted.
        SubtractSkyPolyCpu((*m_loaded.Planes)[i], m_width, m_height, polynomials.back());
    }
    // The record outlives the planes, so the fitted polynomials remain known after the pixels are
    // released.
    prepared.SkyPolynomials = std::move(polynomials);
}

// The first pass must be complete before the used frames are asked for, and the same list then
// serves both the second pass and Finish.
StackResult Combine(const std::vector<std::string>& paths, const StackSetup& setup, std::stop_token stop,
                    RawCache* cache) {
    if (paths.empty()) {
        throw std::invalid_argument("No frames to stack.");
    }
    // A local object, so that a cancelled or failed stack still runs the destructor, which waits
    // for a pending read and releases the current frame.
    FrameStackerRun run(paths, setup, std::move(stop), cache);
    run.FirstPass();
    const std::vector<int> used = run.UsedFrames();
    run.SecondPass(used);
    return run.Finish(used);
}

} // namespace halvorn::processor
