/*
 * Turns a set of named stack files into the callbacks through which a workflow asks for its
 * pictures. The constructor packs the paths and helpers into one shared state, and Inputs() hands
 * out lambdas that each hold that state and open their files when called. Plain stacks go through
 * ReadStack, dual-band ones through SplitStack, while palette pictures and mosaics are passed on
 * to the combiner and the stitcher. The mosaic callback also stores its result by role, which is
 * where MosaicOf finds it; before that callback has finished for a role, MosaicOf returns nothing.
 */
#include "workflow/FileWorkflowInputs.h"

#include "colour/ColourCombine.h"
#include "colour/DualBandExtract.h"
#include "colour/StackFiles.h"
#include "common/StopBoundContext.h"
#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "mosaic/MosaicPanel.h"
#include "mosaic/MosaicStitch.h"
#include "mosaic/PanelLoading.h"
#include "pictures/FitsReader.h"
#include "workflow/recipes/WorkflowRecipes.h"

#include <algorithm>
#include <mutex>

namespace halvorn {

struct FileWorkflowInputs::State {
    State(Files paths, const NumberCulture& culture, const PictureSolver* solver, const GaiaConeQuery* catalogue,
          const OutsideTools* tools)
        : Paths(std::move(paths)), Culture(culture), Solver(solver), Catalogue(catalogue), Tools(tools) {}

    Files Paths;
    const NumberCulture& Culture;
    const PictureSolver* Solver;
    const GaiaConeQuery* Catalogue;
    const OutsideTools* Tools;
    // Guards Mosaics alone. The other members are set at construction and only read afterwards, so
    // the callbacks use them without locking.
    mutable std::mutex Lock;
    std::map<char, MosaicResult> Mosaics;
};

namespace {

// Reads one file into a picture of either three planes or one. Any plane count other than three
// takes the whole of image.Data as a single plane. The samples are copied, so the picture does not
// depend on the image, which ends with this call.
std::shared_ptr<WorkPicture> ReadStack(const std::filesystem::path& path, const std::string& label) {
    FitsImage image = FitsReader::Read(path);
    WorkPicture::PlaneList planes;
    if (image.Planes.size() == 3) {
        for (const FloatBuffer& plane : image.Planes) {
            planes.emplace_back(plane.begin(), plane.end());
        }
    } else {
        planes.emplace_back(image.Data.begin(), image.Data.end());
    }
    return WorkPicture::Of(label, std::move(planes), image.Width, image.Height, false);
}

// Separates a color stack into two one-plane pictures of the same size: first the line named by
// lineName, then OIII. The name is handed to the split and also becomes the first picture's label.
WorkflowInputs::LinePair SplitStack(const std::filesystem::path& path, const std::string& lineName,
                                    const NumberCulture& culture, const StatusReceiver& status,
                                    std::stop_token stop) {
    if (status) {
        status("Reading the dual-band stack…");
    }
    FitsImage image = FitsReader::Read(path);
    if (image.Planes.size() != 3) {
        throw InvalidOperation("The dual-band stack " + path.filename().string() + " is not a color picture.");
    }
    // The last point at which this function itself heeds a stop before the split; from there the
    // token is not looked at again.
    ThrowIfStopped(stop);
    // These spans only view the image's buffers, so the image has to stay alive until Split has
    // returned.
    const std::vector<std::span<const float>> planes(image.Planes.begin(), image.Planes.end());
    DualBandPlanes split = DualBandExtract::Split(planes, image.Width, image.Height, lineName, culture);
    WorkPicture::PlaneList line;
    line.push_back(std::move(split.Line));
    WorkPicture::PlaneList oiii;
    oiii.push_back(std::move(split.Oiii));
    return {WorkPicture::Of(lineName, std::move(line), image.Width, image.Height, false),
            WorkPicture::Of("OIII", std::move(oiii), image.Width, image.Height, false)};
}

} // namespace

std::string FileWorkflowInputs::Files::Filters() const {
    std::string filters;
    // The string fixes both the order and the letters considered: stacks for H and R with panels
    // for L and H give "LRH". A role counts as soon as its key is present, even if its panel list
    // is empty.
    for (const char role : std::string("LRGBHOS")) {
        if (Stacks.contains(role) || Panels.contains(role)) {
            filters += role;
        }
    }
    return filters;
}

FileWorkflowInputs::FileWorkflowInputs(Files files, const NumberCulture& culture, const PictureSolver* solver,
                                       const GaiaConeQuery* catalogue, const OutsideTools* tools)
    : m_state(std::make_shared<State>(std::move(files), culture, solver, catalogue, tools)) {}

std::optional<MosaicResult> FileWorkflowInputs::MosaicOf(char role) const {
    const std::lock_guard guard(m_state->Lock);
    const auto found = m_state->Mosaics.find(role);
    // The result is copied out while the lock is still held, so a later stitch of the same role
    // cannot change what the caller received.
    return found == m_state->Mosaics.end() ? std::nullopt : std::optional(found->second);
}

WorkflowInputs FileWorkflowInputs::Inputs() const {
    // The callbacks capture this pointer rather than the object itself, so they keep working after
    // the FileWorkflowInputs is gone, and the mosaics they store are visible to every copy that
    // shares the state.
    const std::shared_ptr<State> state = m_state;
    WorkflowInputs inputs;
    inputs.Stack = [state](char role, const StatusReceiver& status, std::stop_token) {
        const auto found = state->Paths.Stacks.find(role);
        if (found == state->Paths.Stacks.end()) {
            throw InvalidOperation("The target has no " + WorkflowRecipes::RoleDisplayName(role) + " stack.");
        }
        if (status) {
            status("Reading the " + WorkflowRecipes::RoleDisplayName(role) + " stack…");
        }
        return ReadStack(found->second, WorkflowRecipes::RoleDisplayName(role) + " stack");
    };
    inputs.ColourPicture = [state](const ColourInputOptions& options, const StatusReceiver& status,
                                   std::stop_token stop) {
        std::map<char, std::filesystem::path> files;
        // Every role of the palette is resolved before the combiner is built, so a missing stack
        // is reported before any file is read. Only Stacks is searched; a role that has nothing
        // but panels counts as missing here.
        for (const char role : Palettes::Roles(options.Palette)) {
            const auto found = state->Paths.Stacks.find(role);
            if (found == state->Paths.Stacks.end()) {
                throw InvalidOperation("The target has no " + WorkflowRecipes::RoleDisplayName(role) + " stack for its " +
                                       Palettes::Name(options.Palette) + " picture.");
            }
            files[role] = found->second;
        }
        const ColourCombine combine(state->Solver, state->Catalogue, state->Culture);
        const StackFiles stackFiles(combine, state->Culture);
        StackFilesResult result = stackFiles.Combine(options.Palette, files, status, stop);
        return WorkPicture::Of(Palettes::Name(options.Palette) + " picture", std::move(result.Combined.Linear),
                               result.Width, result.Height, false);
    };
    // The optional callbacks are set only when their path exists. That check is what allows the
    // lambdas to dereference the path later without testing it again.
    if (state->Paths.Camera) {
        inputs.CameraStack = [state](const StatusReceiver& status, std::stop_token) {
            if (status) {
                status("Reading the color camera stack…");
            }
            return ReadStack(*state->Paths.Camera, "Color camera stack");
        };
    }
    if (state->Paths.DualBand) {
        inputs.DualBand = [state](const StatusReceiver& status, std::stop_token stop) {
            return SplitStack(*state->Paths.DualBand, "Ha", state->Culture, status, stop);
        };
    }
    if (state->Paths.DualBandSii) {
        inputs.DualBandSii = [state](const StatusReceiver& status, std::stop_token stop) {
            return SplitStack(*state->Paths.DualBandSii, "SII", state->Culture, status, stop);
        };
    }
    std::size_t longest = 0;
    for (const auto& [role, panels] : state->Paths.Panels) {
        longest = std::max(longest, panels.size());
    }
    // With four panels for L and one for R this is 4, and without panels it is 0. One role with
    // two or more panels is enough to set the callback for all roles, so a role with a single
    // panel is stitched through it too.
    inputs.PanelCount = static_cast<std::int32_t>(longest);
    if (longest > 1) {
        inputs.MosaicFilter = [state](char role, const MosaicOptions& options, const ProgressReceiver& progress,
                                      const StatusReceiver& status, std::stop_token stop) {
            const auto found = state->Paths.Panels.find(role);
            // The callback can be asked for a role that has no panels, since its presence depends
            // on the longest list and not on this role's.
            if (found == state->Paths.Panels.end() || found->second.empty()) {
                throw InvalidOperation("The mosaic has no " + WorkflowRecipes::RoleDisplayName(role) + " panels.");
            }
            const MosaicStitcher::PanelSources sources{.Pictures = {}, .Solver = state->Solver, .KeepPixels = true};
            std::vector<std::shared_ptr<MosaicPanel>> panels;
            for (const std::filesystem::path& path : found->second) {
                // Loading a panel is not given the stop token, so a stop is noticed here, between
                // one panel and the next.
                ThrowIfStopped(stop);
                panels.push_back(MosaicStitcher::LoadPanelFromFile(path, sources, status, std::nullopt));
            }
            MosaicResult result = MosaicStitcher::Stitch(panels, options, progress, status, stop, nullptr, state->Tools);
            // The planes are passed without a move because the whole result is still to be stored
            // below. The picture must be made before that move, which gives the result's contents
            // away.
            auto picture = WorkPicture::Of(WorkflowRecipes::RoleDisplayName(role) + " mosaic", result.Planes,
                                           result.Width, result.Height, false);
            // Locked only after the loading and stitching, so MosaicOf waits for no more than the
            // assignment. A new stitch replaces the role's earlier mosaic; one that throws or is
            // stopped before this point leaves it in place.
            const std::lock_guard guard(state->Lock);
            state->Mosaics[role] = std::move(result);
            return picture;
        };
    }
    return inputs;
}

} // namespace halvorn
