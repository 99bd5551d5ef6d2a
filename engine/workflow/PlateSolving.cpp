/*
 * Solves frames and pictures against the open star database and turns solutions into plate
 * records. Loading opens a file and installs it with its stamp as one pair; each solve copies that
 * pair first and works from its own copy. A frame is tried from its measured stars, mapped to full
 * resolution, and in some cases from its pixels, after which its stamp and plate are written
 * together. The batch run picks frames by comparing stamps and hands them to the single-frame
 * solve on several threads. Float pictures are first turned into 16-bit luminance, for solving as
 * well as for star extraction.
 */
#include "workflow/PlateSolving.h"

#include "catalog/SkyCatalog.h"
#include "common/ReaderErrors.h"
#include "install/SolverDatabaseStore.h"
#include "measure/FrameAnalyzer.h"
#include "measure/FrameResult.h"
#include "measure/Star.h"
#include "pictures/FitsImage.h"
#include "solve/PlateSolver.h"
#include "solve/Solution.h"
#include "solve/StarDatabase.h"
#include "workflow/PictureLevels.h"
#include "workflow/PixelSolving.h"

#include <algorithm>
#include <atomic>
#include <fmt/format.h>
#include <system_error>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <utility>

namespace halvorn {

namespace {

// Given to each extracted star as its width, since nothing on that path measures one.
constexpr double IsolatedStarFwhm = 3.0;

// The database at path, or null when it is absent, damaged, foreign or cannot be read; other errors pass.
std::shared_ptr<const StarDatabase> TryOpen(const std::filesystem::path& path) {
    try {
        return StarDatabase::Open(path);
    } catch (const InvalidDataException&) {
        return nullptr;
    } catch (const std::system_error&) { // input/output and access errors, filesystem_error included
        return nullptr;
    }
}

// "2016", "2015.5", "2015.25": at most two decimals, no trailing zeros.
std::string EpochText(double epoch) {
    std::string text = fmt::format("{:.2f}", epoch);
    if (text.find('.') != std::string::npos) {
        // For 2000 the text "2000.00" is cut after its last character that is not a zero, here the
        // point, and the point goes next, leaving "2000". The point stops the cut from reaching
        // zeros of the whole number.
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text;
}

// A stamp says that a frame was tried with this database and revision, not that it was solved. A
// frame without one never matches.
bool HasStamp(const FrameResult& frame, const std::string& stamp) {
    return frame.PlateVersion && *frame.PlateVersion == stamp;
}

// False for a frame with no plate at all, so a failed frame is not taken for one that needs its
// projection filled in.
bool LacksProjection(const FrameResult& frame) {
    return frame.Plate && !frame.Plate->HasWcs();
}

// The luminance of a picture through its own levels; none for an empty picture, or one with too few positive
// samples when positiveOnly.
std::optional<std::vector<std::uint16_t>> SixteenBitPicture(const std::vector<std::span<const float>>& planes,
                                                            int width, int height, bool positiveOnly) {
    if (planes.empty() || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    const std::vector<float> luminance = PictureLevels::Luminance(planes, width, height);
    // The levels come from the same luminance they are then applied to, so every picture is scaled
    // by its own range of values.
    const std::optional<PictureLevels> levels = PictureLevels::Of(luminance, positiveOnly);
    if (!levels) {
        return std::nullopt;
    }
    return levels->SixteenBit(luminance, width, height);
}

} // namespace

bool PlateSolving::IsAvailable() const {
    return Current() != nullptr;
}

std::optional<std::string> PlateSolving::Stamp() const {
    const auto open = Current();
    return open ? std::optional<std::string>(open->Stamp) : std::nullopt;
}

std::shared_ptr<const PlateSolving::OpenDatabase> PlateSolving::Current() const {
    // The lock covers only the copying of the pointer. The copy keeps the pair alive afterwards,
    // so a long solve never holds up a load or another solve.
    const std::scoped_lock lock(m_openLock);
    return m_open;
}

void PlateSolving::Install(std::shared_ptr<const StarDatabase> database, const std::optional<std::string>& version) {
    // The pair replaced goes after the lock, as in Close.
    auto open = std::make_shared<const OpenDatabase>(
        OpenDatabase{.Database = std::move(database), .Stamp = std::string(Revision) + version.value_or("")});
    // Locals are destroyed in reverse order: declared after `open`, the lock is released before
    // the old pair now held by `open` can be freed. The new pair is also built before the lock is
    // taken.
    const std::scoped_lock lock(m_openLock);
    m_open.swap(open);
}

bool PlateSolving::Load(const SolverDatabaseStore& store) {
    // Closing comes first, so a failed load leaves no database open instead of the former one.
    Close();
    const std::filesystem::path path = store.DatabasePath();
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined counts as
    // absent.
    if (!std::filesystem::exists(path, error)) {
        return false;
    }
    auto database = TryOpen(path);
    if (!database) {
        return false;
    }
    Install(std::move(database), store.InstalledVersion());
    return true;
}

bool PlateSolving::LoadFile(const std::filesystem::path& path) {
    Close();
    auto database = TryOpen(path);
    if (!database) {
        return false;
    }
    // Built from the contents and not the path, so a file moved elsewhere keeps its stamp and the
    // frames tried with it are not tried again. It must be made before the database is moved into
    // Install.
    const std::string version =
        fmt::format("file epoch {} stars {}", EpochText(database->Epoch()), database->StarCount());
    Install(std::move(database), version);
    return true;
}

void PlateSolving::Close() {
    // The mapping goes with the last solve still holding the pair, and never under the lock.
    std::shared_ptr<const OpenDatabase> closed;
    // Must stay below `closed`: the lock then ends first, and a database freed here is unmapped
    // outside it.
    const std::scoped_lock lock(m_openLock);
    closed.swap(m_open);
}

void PlateSolving::Solve(FrameResult& frame, const FitsImage* image) const {
    const auto open = Current();
    if (!open) {
        return;
    }
    const bool hasPixels = image != nullptr && !image->Data.empty();
    if (!frame.IsLightFrame() || frame.Width <= 0 || frame.Height <= 0 ||
        (frame.Stars.size() < MinimumStars && !hasPixels)) {
        return;
    }
    // A failed frame carries the stamp and no plate, so it stops here until the stamp changes
    // through another database version or a new Revision.
    if (HasStamp(frame, open->Stamp) && !LacksProjection(frame)) {
        return; // tried already: failed, or solved
    }
    // A bin of zero or less counts as 1. A frame recorded as 3000 x 2000 with bin 2 is solved as
    // 6000 x 4000, the scale its stars are mapped to below.
    const int bin = frame.AnalysisBin > 0 ? frame.AnalysisBin : 1;
    const int width = frame.Width * bin;
    const int height = frame.Height * bin;
    std::optional<Solution> solution;
    if (frame.Stars.size() >= MinimumStars) {
        const PlateSolver solver(open->Database, SolveOptions{});
        solution = solver.Solve(FullResolution(frame.Stars, bin), width, height);
    }
    // Reached when the stars gave no solution or were too few to try. A frame measured with a
    // larger bin skips this and is recorded as failed.
    if (!solution && hasPixels && bin == 1) {
        solution = PixelSolving::SolveFromPixels(open->Database, *image);
    }
    // Written only once the solvers have returned, so an exception leaves the record as it was. A
    // failure is stamped too, and it clears any plate from an earlier database.
    frame.PlateVersion = open->Stamp;
    frame.Plate = solution ? std::optional<PlateSolution>(ToPlate(*solution, width, height)) : std::nullopt;
}

std::optional<PlateSolution> PlateSolving::SolvePicture(const std::vector<std::span<const float>>& planes, int width,
                                                        int height) const {
    const auto open = Current();
    if (!open) {
        return std::nullopt;
    }
    // Unlike the star extraction below, this does not ask for positive samples only.
    const auto pixels = SixteenBitPicture(planes, width, height, false);
    if (!pixels) {
        return std::nullopt;
    }
    const auto solution = PixelSolving::SolveFromPixels(open->Database, *pixels, width, height);
    return solution ? std::optional<PlateSolution>(ToPlate(*solution, width, height)) : std::nullopt;
}

std::vector<Star> PlateSolving::ExtractIsolatedStars(const std::vector<std::span<const float>>& planes, int width,
                                                     int height, int maxStars) {
    // Needs no open database. With positive samples only, a picture that has too few of them ends
    // here with an empty list.
    const auto pixels = SixteenBitPicture(planes, width, height, true);
    if (!pixels) {
        return {};
    }
    const auto extracted = PixelSolving::Extract(*pixels, width, height, maxStars);
    std::vector<Star> stars;
    if (extracted) {
        for (const SolveStar& found : extracted->ByFlux) {
            Star star;
            star.X = found.X;
            star.Y = found.Y;
            star.Flux = found.Flux;
            star.Fwhm = IsolatedStarFwhm;
            stars.push_back(star);
        }
    }
    return stars;
}

int PlateSolving::SolveMissing(std::span<FrameResult> frames, std::stop_token stop,
                               const std::function<void(int)>& progress) const {
    // Used only to select the frames; each Solve below takes the current pair anew.
    const auto open = Current();
    if (!open) {
        return 0;
    }
    std::vector<FrameResult*> selected;
    for (FrameResult& frame : frames) {
        if (frame.IsLightFrame() && frame.Stars.size() >= MinimumStars &&
            (!HasStamp(frame, open->Stamp) || LacksProjection(frame))) {
            // Each pointer names a different frame, so the workers write their records without a
            // lock. The caller must leave the frames in place until the run ends.
            selected.push_back(&frame);
        }
    }
    if (selected.empty()) {
        return 0;
    }
    std::atomic<int> solved = 0;
    std::atomic<int> done = 0;
    // Eight processors give seven workers; a single one still gives one.
    const int workers = std::max(MachineFigures::OfThisProcess().Processors - 1, 1);
    tbb::task_arena arena(workers);
    arena.execute([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, selected.size(), 1),
                          [&](const tbb::blocked_range<std::size_t>& range) {
                              for (std::size_t i = range.begin(); i != range.end(); ++i) {
                                  // Asked before each frame: a solve already running is finished,
                                  // and the other ranges notice the request themselves.
                                  if (stop.stop_requested()) {
                                      return;
                                  }
                                  Solve(*selected[i], nullptr);
                                  if (selected[i]->Plate) {
                                      ++solved;
                                  }
                                  // The incremented value is kept, as reading `done` again could
                                  // give two workers the same number. The callback may run on
                                  // several threads at once and must allow for that.
                                  const int finished = ++done;
                                  if (progress) {
                                      progress(finished);
                                  }
                              }
                          });
    });
    // Thrown here, after all workers have ended, so no frame is still being written when the
    // caller sees the exception.
    if (stop.stop_requested()) {
        throw SolvingCancelled();
    }
    return solved;
}

void PlateSolving::ApplyTargetChecks(std::span<FrameResult> frames, const SkyCatalog& catalog) {
    for (FrameResult& frame : frames) {
        if (!frame.Plate || !frame.IsLightFrame()) {
            continue;
        }
        const PlateSolution& plate = *frame.Plate;
        const TargetCheck check = catalog.CheckTarget(frame.Object.value_or(""), plate.RaDeg, plate.DecDeg,
                                                      plate.FovWidthDeg, plate.FovHeightDeg);
        const std::optional<std::string> best =
            check.Suggestions.empty() ? std::nullopt : std::optional(check.Suggestions.front().Object.DisplayName());
        // Without a suggestion a nameless frame gets no warning. Warnings are appended without
        // looking for earlier ones, so a second call on the same frames adds them again.
        if (check.Kind == TargetCheckKind::NoName && best) {
            frame.Warnings.push_back("no target name - this frame looks like " + *best);
        } else if (check.Kind == TargetCheckKind::NotInFrame && check.Named) {
            frame.Warnings.push_back(fmt::format("target {} is not in this frame - it shows {}; check the OBJECT name "
                                                 "or the pointing",
                                                 check.Named->Designation, best.value_or("no catalogued object")));
        }
    }
}

std::vector<SolveStar> PlateSolving::FullResolution(std::span<const Star> stars, int bin) {
    std::vector<SolveStar> mapped;
    mapped.reserve(stars.size());
    for (const Star& star : stars) {
        // Whole coordinates are pixel centres, so the half pixel is added before scaling and taken
        // off after. With bin 2, X = 10 becomes 10.5 * 2 - 0.5 = 20.5, midway between full-size
        // pixels 20 and 21; bin 1 changes nothing.
        mapped.push_back({.X = (0.5 + star.X) * bin - 0.5, .Y = (0.5 + star.Y) * bin - 0.5, .Flux = star.Flux});
    }
    return mapped;
}

PlateSolution PlateSolving::ToPlate(const Solution& solution, int width, int height) {
    // The first index becomes the first letter of the field: cd[0][1] is CdXY and cd[1][0] is
    // CdYX. Swapping them would transpose the matrix.
    const auto& cd = solution.Wcs.Cd();
    return PlateSolution{.RaDeg = solution.RaDeg,
                         .DecDeg = solution.DecDeg,
                         .PixelScaleArcsec = solution.PixelScaleArcsec,
                         .RotationDeg = solution.RotationDeg,
                         .FovWidthDeg = solution.FovWidthDeg,
                         .FovHeightDeg = solution.FovHeightDeg,
                         .Matched = solution.Matched,
                         .SensorWidth = width,
                         .SensorHeight = height,
                         .CdXX = cd[0][0],
                         .CdXY = cd[0][1],
                         .CdYX = cd[1][0],
                         .CdYY = cd[1][1]};
}

} // namespace halvorn
