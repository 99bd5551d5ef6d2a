/*
 * Builds an EditorSource from picture files. The main FITS file is read once for its planes,
 * camera and sky solution; stars and look files are added if named. A read that throws ends the
 * whole build, so no half-filled source is returned.
 */
#include "viewmodels/editor/EditorFileSource.h"

#include "edit/LookJson.h"
#include "pictures/FitsReader.h"
#include "sky/PlateSolution.h"

namespace halvorn::app {

LinearPicture LinearPictureOf(const FitsImage& image) {
    LinearPicture picture{.Width = image.Width, .Height = image.Height};
    if (!image.Planes.empty()) {
        // Colour planes take precedence over Data and are copied, so the result does not depend on
        // the image.
        for (const FloatBuffer& plane : image.Planes) {
            picture.Planes.emplace_back(plane.begin(), plane.end());
        }
    } else {
        picture.Planes.emplace_back(image.Data.begin(), image.Data.end());
    }
    return picture;
}

LinearPicture ReadLinearPicture(const std::filesystem::path& path) {
    return LinearPictureOf(FitsReader::Read(path));
}

EditorSource EditorSourceFromFiles(const EditorFiles& files) {
    // Cuts the last extension alone: "stack.v2.fits" gives "stack.v2".
    const std::string name = files.Picture.stem().string();
    const FitsImage image = FitsReader::Read(files.Picture);
    EditorSource source{
        .Title = files.Title.value_or(name),
        .Detail = files.Detail.value_or(files.Picture.parent_path().string()),
        .FileStem = files.Stem.value_or(name),
        .Picture = LinearPictureOf(image),
        .FitFullResolution = files.FitFullResolution,
        .Inputs = files.Inputs.empty() ? std::vector<std::string>{files.Picture.string()} : files.Inputs,
        .Kind = files.Kind,
    };
    // Without an INSTRUME card the camera keeps its default.
    if (const auto camera = image.Header.find("INSTRUME"); camera != image.Header.end()) {
        source.Camera = camera->second;
    }
    if (files.Plate) {
        // A stack's sky solution travels in its WCS cards.
        source.Plate = PlateSolution::FromFitsHeader(image.Header, image.Width, image.Height);
    }
    if (files.Look) {
        source.InitialLook = ReadLookFile(files.Look->string(), LayerKind::Sky);
    }
    if (files.Stars) {
        source.Stars = ReadLinearPicture(*files.Stars);
        source.StarsLabel = files.Stars->filename().string();
    }
    // Read on its own condition, so a stars look is loaded even without a stars file.
    if (files.StarsLook) {
        source.InitialStarsLook = ReadLookFile(files.StarsLook->string(), LayerKind::Stars);
    }
    return source;
}

} // namespace halvorn::app
