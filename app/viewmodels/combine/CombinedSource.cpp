/*
 * Builds the editor's input from a finished combination, putting the title and detail texts
 * together first and then filling the source in one step.
 */
#include "viewmodels/combine/CombinedSource.h"

#include "edit/LayerLook.h"
#include "workflow/ColourPictureFile.h"

#include <filesystem>

namespace halvorn::app {

EditorSource EditorSourceFromFiles(const CombinedStacks& combined, const std::string& temporaryDirectory) {
    const StackFilesResult& result = combined.Result;
    std::string target = result.Target;
    // The stem of the first path stands in for a missing target: "stacks/m31_L.fits" gives
    // "m31_L". With no paths either, the target stays empty.
    if (target.empty() && !combined.Paths.empty()) {
        target = std::filesystem::path(combined.Paths.front()).stem().string();
    }
    std::string detail;
    for (const std::string& path : combined.Paths) {
        // The separator goes in only once there is text before it, so two files read "L.fits ·
        // R.fits".
        detail += (detail.empty() ? "" : " · ") + std::filesystem::path(path).filename().string();
    }
    if (!result.Note.empty()) {
        detail += " · " + result.Note;
    }
    return EditorSource{
        .Title = target + " · " + Palettes::Name(combined.Palette),
        .Detail = detail,
        .FileStem = ColourPictureFile::FileStem(target, combined.Palette, false),
        .Picture = LinearPicture{.Planes = result.Combined.Linear, .Width = result.Width, .Height = result.Height},
        .TemporaryDirectory = temporaryDirectory,
        .InitialLook = LayerLook::Default(LayerKind::Sky),
        .FitFullResolution = true,
        .Plate = result.Plate,
        .Inputs = combined.Paths,
    };
}

} // namespace halvorn::app
