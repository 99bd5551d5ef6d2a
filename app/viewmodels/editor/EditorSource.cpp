/*
 * Writes the editor's opening data as text and turns balanced planes into picture data.
 * EditorSource's text nests those of its picture, stars layer, plate and project. Samples are left
 * out: a picture gives its number of planes and its size.
 */
#include "viewmodels/editor/EditorSource.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace halvorn::app {

std::string LinearPicture::ToString() const {
    return fmt::format("LinearPicture {{ Planes = {}, Width = {}, Height = {} }}", Planes.size(), Width, Height);
}

std::string StarsChoice::ToString() const {
    return fmt::format("StarsChoice {{ Label = {}, Detail = {} }}", Label, Detail);
}

std::string EditorSource::ToString() const {
    // Doubled braces print as one. An empty optional or pointer prints "none", and a stack still
    // to be read gives just its shape, so making this text does not read the file.
    return fmt::format("EditorSource {{ Title = {}, Detail = {}, FileStem = {}, Picture = {}, StarsChoices = {}, "
                       "TemporaryDirectory = {}, InitialLook = {}, FitFullResolution = {}, Stars = {}, StarsLabel = "
                       "{}, InitialStarsLook = {}, Plate = {}, Inputs = {}, Kind = {}, ProjectFolder = {}, "
                       "Project = {}, Recovered = {}, SkyNoiseReference = {}, SkyNoiseReferencePeak = {}, "
                       "Unbalanced = {}, ToRead = {} }}",
                       Title, Detail, FileStem, Picture.ToString(), StarsChoices.size(), TemporaryDirectory,
                       InitialLook ? "given" : "none", FitFullResolution, Stars ? Stars->ToString() : "none",
                       StarsLabel, InitialStarsLook ? "given" : "none", Plate ? Plate->ToString() : "none",
                       fmt::join(Inputs, ", "), Kind, ProjectFolder.value_or("none"),
                       Project ? Project->ToString() : "none", Recovered, SkyNoiseReference, SkyNoiseReferencePeak,
                       Unbalanced ? "read" : "none", ToRead ? ToRead->Shape.ToString() : "none");
}

// Takes the planes by value and moves them on, so a caller that moves its planes in hands over the
// samples without a copy.
LinearPicture LinearPictureOf(BalancedPlanes planes) {
    return LinearPicture{.Planes = std::move(planes.Planes), .Width = planes.Width, .Height = planes.Height};
}

} // namespace halvorn::app
