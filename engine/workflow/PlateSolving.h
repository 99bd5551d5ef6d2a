#pragma once

#include "sky/PlateSolution.h"
#include "solve/SolveStar.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

class FitsImage;
class SkyCatalog;
class SolverDatabaseStore;
class StarDatabase;
struct FrameResult;
struct Solution;
struct Star;

// SolveMissing was stopped before every frame was tried; the frames finished keep their results.
class SolvingCancelled : public std::runtime_error {
public:
    SolvingCancelled() : std::runtime_error("Solving the frames was cancelled.") {}
};

// The face of plate solving for the rest of the program: it keeps the one open star database, solves a measured
// frame into its record, solves any picture given as float planes, solves every frame still unsolved, turns solved
// frames into target-name warnings and picks isolated stars from a picture.
//
// The open database and its version text are one immutable pair, replaced as a whole, so a frame is never stamped
// with one database's version after being solved with another. Every solve takes the pair once at its start and
// holds it to its end: Close or a new load never unmaps what a running solve reads; the old database goes when
// the last solve holding it returns. Any number of threads may solve at once; Load, LoadFile and Close are the
// caller's to run one at a time.
class PlateSolving {
public:
    // The solver revision: a frame's stamp is this and the database version text.
    static constexpr std::string_view Revision = "r2 ";
    // A frame needs at least this many measured stars to be solved from them.
    static constexpr std::size_t MinimumStars = 6;

    PlateSolving() = default;
    PlateSolving(const PlateSolving&) = delete;
    PlateSolving& operator=(const PlateSolving&) = delete;

    bool IsAvailable() const;
    // The stamp of a frame tried with the open database; none while no database is open.
    std::optional<std::string> Stamp() const;

    // Closes the open database, then opens the store's installed database with the version the installer recorded
    // for it. False, with no database open, when the file is absent, damaged, foreign or unreadable.
    bool Load(const SolverDatabaseStore& store);
    // The same for any database file, its version text describing the file ("file epoch 2016 stars 1875000").
    bool LoadFile(const std::filesystem::path& path);
    void Close();

    // Solves a measured light frame (image: its picture, or none) and stores Plate and PlateVersion. The frame's
    // stars are used when it has at least six, its pixels when those fail and it was measured unbinned. A frame
    // already tried with this database is left alone unless its plate lacks a projection. Nothing happens
    // without a database, for a frame that is not a light frame, or with neither six stars nor pixels.
    void Solve(FrameResult& frame, const FitsImage* image) const;

    // A picture of one or more float planes of width x height solved from its pixels; none without a database or
    // a solution.
    std::optional<PlateSolution> SolvePicture(const std::vector<std::span<const float>>& planes, int width,
                                              int height) const;

    // Up to maxStars isolated stars of a picture, brightest first, with the extractor's positions and fluxes and a
    // FWHM of 3; empty for an empty or nearly black picture.
    static std::vector<Star> ExtractIsolatedStars(const std::vector<std::span<const float>>& planes, int width,
                                                  int height, int maxStars);

    // Solves, on all processors but one, the light frames with more than five stars that this database has not
    // tried yet or whose plate lacks a projection; progress (optional) hears each count of finished frames once,
    // from the workers and not necessarily in order.
    // Returns how many of them got a plate. A stop request ends the run with SolvingCancelled.
    int SolveMissing(std::span<FrameResult> frames, std::stop_token stop,
                     const std::function<void(int)>& progress) const;

    // Appends to each solved light frame the warning that it has no target name but shows a catalogued object,
    // or that its named target is not in the frame.
    static void ApplyTargetChecks(std::span<FrameResult> frames, const SkyCatalog& catalog);

    // Measured stars at full resolution for a frame measured on a plane binned by `bin`.
    static std::vector<SolveStar> FullResolution(std::span<const Star> stars, int bin);

    // The plate of a solver's solution for a picture of width x height.
    static PlateSolution ToPlate(const Solution& solution, int width, int height);

private:
    struct OpenDatabase {
        std::shared_ptr<const StarDatabase> Database;
        std::string Stamp;
    };

    // The pair every solve takes once; null while no database is open.
    std::shared_ptr<const OpenDatabase> Current() const;
    void Install(std::shared_ptr<const StarDatabase> database, const std::optional<std::string>& version);

    // Guarded by a lock rather than held in a std::atomic<std::shared_ptr>: libstdc++ 12 ends that type's load
    // with a relaxed unlock, so a store that replaces the pair is not ordered after a solve's read of it.
    mutable std::mutex m_openLock;
    std::shared_ptr<const OpenDatabase> m_open;
};

} // namespace halvorn
