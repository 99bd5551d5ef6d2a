/*
 * Builds a stars layer from another picture, chosen from the source's list or read from a file;
 * both ways end in StarsFromAsync with a StarsChoice. The work finds this picture's stars, makes
 * sure there is a starless version of it, makes the other picture, separates its stars and lines
 * them up on this picture's. The two star lists are what ties the pictures together. The editor's
 * layers change only in the closure returned at the end, so an error or a stop on the way leaves
 * them alone.
 */
#include "viewmodels/editor/EditorViewModel.h"

#include "common/OperationErrors.h"
#include "process/PictureAlign.h"
#include "process/PictureAlignment.h"
#include "process/tools/RcAstroRun.h"
#include "viewmodels/editor/EditorFileSource.h"
#include "viewmodels/editor/EngineHandOver.h"

#include <filesystem>
#include <span>
#include <utility>
#include <vector>

// Stars from another picture of the same field: taken out of it, lined up on this picture's stars, made the
// stars layer.
namespace halvorn::app {
namespace {

// Parts of the progress bar: taking out this picture's stars fills 0 to 0.35, finding the other's
// stars brings it to 0.45, and taking those out runs from there to 0.95. Halfway through that last
// part it shows 0.45 + 0.5 * 0.5 = 0.70. The rest is left for lining up.
constexpr double OwnStarsShare = 0.35;
constexpr double FoundStarsShare = 0.45;
constexpr double OtherStarsShare = 0.5;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The spans view the picture's own samples, so the picture must outlive them and keep its planes
// unchanged meanwhile.
std::vector<std::span<const float>> SpansOf(const LinearPicture& picture) {
    return {picture.Planes.begin(), picture.Planes.end()};
}

// The stars flag says whether the stars are wanted as a picture too: false for this picture, where
// the starless planes are enough, true for the other one. A cancelled run leaves as
// OperationCancelled, as in the other star commands.
RcResult TakeStarsOut(std::span<const std::span<const float>> planes, int width, int height,
                      const std::vector<std::string>& arguments, bool stars, const ProgressReceiver& progress,
                      const EditorViewModel::MessageReporter& message, const OutsideTools& tools,
                      std::stop_token stop) {
    try {
        return RcAstro::Run("sxt", planes, width, height, arguments, stars, progress, Forwarded(message), tools, stop,
                            0);
    } catch (const Cancelled&) {
        throw OperationCancelled();
    }
}

} // namespace

// The rows keep the order of the source's list, because a row's number is the index
// StarsFromChoiceAsync takes.
QVariantList EditorViewModel::StarsChoiceRows() const {
    QVariantList rows;
    for (const StarsChoice& choice : m_source.StarsChoices) {
        rows.push_back(QVariantMap{{QStringLiteral("Label"), Q(choice.Label)},
                                   {QStringLiteral("Detail"), Q(choice.Detail)}});
    }
    return rows;
}

std::optional<int> EditorViewModel::ReferenceStarCount() const {
    return m_referenceStars->Count();
}

void EditorViewModel::StarsFromChoiceAsync(int index) {
    // An index outside the list, such as -1 for no selection, does nothing.
    if (index < 0 || index >= static_cast<int>(m_source.StarsChoices.size())) {
        return;
    }
    StarsFromAsync(m_source.StarsChoices[static_cast<std::size_t>(index)]);
}

void EditorViewModel::StarsFromFileAsync(const QString& path) {
    const std::filesystem::path file = path.toStdString();
    // The file is not read here but when the work calls Make, so a read error comes up there. Make
    // ignores its token; a stop takes effect at the check after it.
    StarsFromAsync(StarsChoice{.Label = file.filename().string(),
                               .Detail = file.string(),
                               .Make = [file](const StarsChoice::Reporter&, std::stop_token) {
                                   return ReadLinearPicture(file);
                               }});
}

void EditorViewModel::StarsFromAsync(StarsChoice choice) {
    if (m_busy) {
        return;
    }
    // Read before the call because the closure moves the choice away, and the order in which a
    // call's arguments are evaluated is not fixed.
    const QString label = Q(choice.Label);
    RunAsync(QStringLiteral("Stars from ") + label,
             [this, choice = std::move(choice), picture = m_pipeline->Layer(), stars = m_pipeline->Stars(),
              reference = m_referenceStars, tools = m_outsideTools->Tools(),
              arguments = m_outsideTools->StarRemoval(m_sharpen->StarUnscreen()).Arguments(),
              culture = m_services.Culture](const ProgressReporter& progress, const MessageReporter& message,
                                            std::stop_token stop) -> UiStep {
                 const int width = picture->Width();
                 const int height = picture->Height();
                 // A starless picture's stars are in its stars layer.
                 const std::shared_ptr<const std::vector<Star>> ownStars = reference->For(stars ? *stars : *picture);
                 StopIfAsked(stop);
                 // With a stars layer present the picture is starless already and is used again as
                 // it is, so the tool runs once instead of twice. Progress then starts with the
                 // jump to 0.45.
                 std::shared_ptr<EditLayer> starless = picture;
                 if (!stars) {
                     message("Taking the stars out of this picture\u2026");
                     // No arguments and no stars picture: only the starless planes of this run are
                     // used.
                     const RcResult own = TakeStarsOut(
                         SpansOf(picture->Planes()), width, height, {}, false,
                         [&progress](double value) { progress(value * OwnStarsShare); }, message, *tools, stop);
                     starless = std::make_shared<EditLayer>(CopiesOf(own.Planes), width, height, PreviewSize, false);
                 }
                 message("Making " + choice.Label + "\u2026");
                 const LinearPicture other = choice.Make(message, stop);
                 // A picture without planes counts as a failed Make and ends the work before its
                 // size is compared.
                 if (other.Planes.empty()) {
                     throw InvalidOperation(choice.Label + " could not be made.");
                 }
                 StopIfAsked(stop);
                 // Must come before the star search and the lining up, which read the other
                 // picture's samples with this picture's width and height. Both sides are
                 // compared, so 100 x 50 does not pass for 50 x 100 although the sample counts
                 // agree.
                 if (other.Width != width || other.Height != height) {
                     throw InvalidOperation(choice.Label + " is " + std::to_string(other.Width) + "\u00d7" +
                                            std::to_string(other.Height) + ", this picture " + std::to_string(width) +
                                            "\u00d7" + std::to_string(height) +
                                            ": pictures of another size cannot be combined.");
                 }
                 message("Finding the stars to line the pictures up\u2026");
                 // The stars are looked for in the whole picture rather than in the separated
                 // stars, which do not exist yet at this point.
                 const std::vector<Star> otherStars = PictureAlign::FindStars(SpansOf(other), width, height);
                 progress(FoundStarsShare);
                 StopIfAsked(stop);
                 const RcResult separated = TakeStarsOut(
                     SpansOf(other), width, height, arguments, true,
                     [&progress](double value) { progress(FoundStarsShare + value * OtherStarsShare); }, message,
                     *tools, stop);
                 if (!separated.Stars) {
                     throw ToolError("The star removal gave no stars picture.");
                 }
                 message("Lining the stars up\u2026");
                 EditLayer::PlaneList starPlanes = CopiesOf(*separated.Stars);
                 // Three ways out: unmatched stars end the work with the alignment's message as
                 // the error, moved ones bring new planes, and with any other outcome the
                 // separated stars are used where they are.
                 PictureAlign::Alignment alignment =
                     PictureAlign::Align(starPlanes, otherStars, *ownStars, width, height, culture);
                 if (alignment.Result == PictureAlign::Alignment::Outcome::Unmatched) {
                     throw InvalidOperation(alignment.Message);
                 }
                 StopIfAsked(stop);
                 if (alignment.Result == PictureAlign::Alignment::Outcome::Moved) {
                     // Replaces the separated planes only when the alignment moved them; otherwise
                     // its planes are not used.
                     starPlanes = std::move(alignment.Planes);
                 }
                 auto newStars = std::make_shared<EditLayer>(std::move(starPlanes), width, height, PreviewSize, false);
                 return [this, starless, newStars, label = Q(choice.Label), aligned = Q(alignment.Message)] {
                     // Puts both layers in at once. A stars layer that was there before is
                     // replaced, not added to.
                     SetLayers(starless, newStars, false, label);
                     Record(QStringLiteral("Stars from %1 (%2): %3")
                                .arg(label, m_outsideTools->StarToolName(), aligned),
                            std::nullopt);
                     SetStatus(QStringLiteral("The stars are from %1. %2").arg(label, aligned), false);
                 };
             });
}

} // namespace halvorn::app
