/*
 * Sharpens the picture, either with an outside tool or with the built-in deconvolution. When the
 * stars are kept as a separate layer, both ways add them back to the picture first, sharpen the
 * sum and then part it into two layers again. The work runs as a job on layers captured at the
 * call and makes new layers from the result. The closing step puts those in place, records a
 * history step and sets the status, so a job that fails or is stopped leaves the editor's layers
 * as they were.
 */
#include "viewmodels/editor/EditorViewModel.h"

#include "common/AsciiCase.h"
#include "common/OperationErrors.h"
#include "process/BlurOptions.h"
#include "process/Deconvolution.h"
#include "process/StarLayers.h"
#include "process/tools/RcAstroRun.h"
#include "process/tools/ToolRouting.h"

#include <fmt/format.h>

#include <span>
#include <utility>
#include <vector>

namespace halvorn::app {
namespace {

// The sharpening run's share of the progress when the stars are separated again after it.
constexpr double SharpeningShare = 0.75;

// Views without copying: the planes must outlive the spans.
std::vector<std::span<const float>> Spans(const EditLayer::PlaneList& planes) {
    return {planes.begin(), planes.end()};
}

// Copies the samples of each shared plane, because a layer is built from a plane list of its own.
// The pointers must not be null.
EditLayer::PlaneList Copies(const std::vector<SharedPlane>& planes) {
    EditLayer::PlaneList copies;
    copies.reserve(planes.size());
    for (const SharedPlane& plane : planes) {
        copies.push_back(*plane);
    }
    return copies;
}

// Holds the reporter by reference, so the receiver may be used no longer than the reporter lives.
// Here it is passed straight into a run that ends within the job.
StatusReceiver Forwarded(const EditorViewModel::MessageReporter& message) {
    return [&message](std::string_view text) { message(std::string(text)); };
}

} // namespace

// The callers put "stars " in front, so the text begins with a bare number: "0.50, nebulosity
// 0.40, halos -0.10, blur 2.4 px" where the culture writes a decimal point. The halos format has
// separate parts for positive, negative and zero, which gives a gain its plus sign and a zero
// neither sign nor decimals.
QString EditorViewModel::SharpenSettingsTail() const {
    const NumberCulture& culture = m_services.Culture;
    std::string tail = fmt::format("{}, nebulosity {}, halos {}", culture.Format(m_sharpen->BlurStars(), "0.00"),
                                   culture.Format(m_sharpen->BlurNonstellar(), "0.00"),
                                   culture.Format(m_sharpen->BlurHalos(), "+0.00;-0.00;0"));
    tail += m_sharpen->BlurAutoPsf() ? ", blur found from the stars"
                                     : fmt::format(", blur {} px", culture.Format(m_sharpen->BlurPsf(), "0.0"));
    return QString::fromStdString(tail);
}

void EditorViewModel::SharpenAsync() {
    if (m_busy) {
        return;
    }
    // The built-in way needs neither the tool's arguments nor its paths, so it branches off before
    // they are gathered.
    if (m_outsideTools->BlurIsBuiltIn()) {
        SharpenBuiltInAsync();
        return;
    }
    const BlurOptions options = m_sharpen->ToOptions();
    // From here on a null pointer is what tells the job that the picture is sharpened alone.
    const std::shared_ptr<EditLayer> stars = m_hasStars ? m_pipeline->Stars() : nullptr;
    // The arguments for both runs are settled before the job starts, those of the star separation
    // too, although that run takes place only when there is a stars layer and its tool can run.
    RunAsync(QStringLiteral("BlurXTerminator"),
             [this, arguments = options.Arguments(), picture = m_pipeline->Layer(), stars,
              tools = m_outsideTools->Tools(),
              separation = m_outsideTools->StarRemoval(m_sharpen->StarUnscreen()).Arguments()](
                 const ProgressReporter& progress, const MessageReporter& message, std::stop_token stop) -> UiStep {
                 const int width = picture->Width();
                 const int height = picture->Height();
                 try {
                     if (!stars) {
                         const RcResult result = RcAstro::Run("bxt", Spans(picture->Planes()), width, height, arguments,
                                                              false, progress, Forwarded(message), *tools, stop, 0);
                         auto sharpened =
                             std::make_shared<EditLayer>(Copies(result.Planes), width, height, PreviewSize, false);
                         return [this, sharpened, device = ToAsciiUpper(result.Device)] {
                             // Only the picture is new. The stars and the notes on where they came
                             // from are handed back unchanged, because SetLayers takes the whole
                             // set.
                             SetLayers(sharpened, m_pipeline->Stars(), m_starsFromThis, m_starsFrom);
                             Record(QStringLiteral("Picture: BlurXTerminator · stars ") + SharpenSettingsTail(),
                                    std::nullopt);
                             SetStatus(QStringLiteral("BlurXTerminator done (%1).").arg(QString::fromStdString(device)),
                                       false);
                         };
                     }
                     message("Combining linear picture and stars for PSF measurement\u2026");
                     // The blur is measured on stars, which a starless picture lacks. The sum is
                     // also kept for the split further down, which compares it with the sharpened
                     // planes.
                     const StarLayers::PlaneList combined = StarLayers::WithStars(*picture, *stars);
                     StopIfAsked(stop);
                     const RcResult result = RcAstro::Run(
                         "bxt", Spans(combined), width, height, arguments, false,
                         [&progress](double fraction) { progress(SharpeningShare * fraction); }, Forwarded(message),
                         *tools, stop, 0);
                     std::shared_ptr<EditLayer> newPicture;
                     std::shared_ptr<EditLayer> newStars;
                     // The sharpened sum is separated afresh when the star removal tool can run.
                     // Otherwise the old layers serve to divide it.
                     if (ToolRouting::CanRun("sxt", *tools)) {
                         message("Refreshing separated starless and stars layers\u2026");
                         // These spans point into the planes held by the sharpening result, which
                         // must stay alive until the second run returns.
                         std::vector<std::span<const float>> sharpened;
                         for (const SharedPlane& plane : result.Planes) {
                             sharpened.emplace_back(*plane);
                         }
                         const RcResult split = RcAstro::Run(
                             "sxt", sharpened, width, height, separation, true,
                             [&progress](double fraction) {
                                 // Goes on where the first run ended: half of this run shows as
                                 // 0.75 + 0.25 × 0.5 = 0.875.
                                 progress(SharpeningShare + (1 - SharpeningShare) * fraction);
                             },
                             Forwarded(message), *tools, stop, 0);
                         // The stars come as an optional part of the result. Without them there is
                         // no second layer to set, so the job ends before the editor's layers are
                         // touched.
                         if (!split.Stars) {
                             throw ToolError("StarXTerminator gave no stars picture.");
                         }
                         newPicture = std::make_shared<EditLayer>(Copies(split.Planes), width, height, PreviewSize, false);
                         newStars = std::make_shared<EditLayer>(Copies(*split.Stars), width, height, PreviewSize, false);
                     } else {
                         // Works from the two layers as they were, their sum and the sharpened
                         // sum, so no outside tool is needed for the separation.
                         auto [sky, starPlanes] =
                             StarLayers::SplitSharpened(*picture, *stars, combined, Copies(result.Planes));
                         StopIfAsked(stop);
                         newPicture = std::make_shared<EditLayer>(std::move(sky), width, height, PreviewSize, false);
                         newStars = std::make_shared<EditLayer>(std::move(starPlanes), width, height, PreviewSize, false);
                     }
                     return [this, newPicture, newStars, device = ToAsciiUpper(result.Device)] {
                         // Both layers are replaced in one call, since they are two parts of the
                         // same sharpened sum and one new layer would not match the other old one.
                         // The stars' origin stays as it was.
                         SetLayers(newPicture, newStars, m_starsFromThis, m_starsFrom);
                         Record(QStringLiteral("Picture + Stars: BlurXTerminator · stars ") + SharpenSettingsTail(),
                                std::nullopt);
                         SetStatus(QStringLiteral("BlurXTerminator done on combined linear data (%1).")
                                       .arg(QString::fromStdString(device)),
                                   false);
                     };
                 } catch (const Cancelled&) {
                     throw OperationCancelled();
                 }
             });
}

void EditorViewModel::SharpenBuiltInAsync() {
    if (m_busy) {
        return;
    }
    const bool autoPsf = m_sharpen->BlurAutoPsf();
    // A size of 0 asks the deconvolution to find the blur itself; the result then says which size
    // it used and whether that was measured.
    const double blurSize = autoPsf ? 0 : m_sharpen->BlurPsf();
    // The nebulosity strength is applied to the whole picture here. The settings for stars and
    // halos play no part in this way.
    const double strength = m_sharpen->BlurNonstellar();
    const std::shared_ptr<EditLayer> stars = m_hasStars ? m_pipeline->Stars() : nullptr;
    RunAsync(QStringLiteral("Veldrin deconvolution (built-in)"),
             [this, autoPsf, blurSize, strength, picture = m_pipeline->Layer(),
              stars](const ProgressReporter& progress, const MessageReporter& message, std::stop_token stop) -> UiStep {
                 message(autoPsf ? "Measuring the blur from the stars\u2026" : "Deconvolving\u2026");
                 const int width = picture->Width();
                 const int height = picture->Height();
                 StarLayers::PlaneList combined;
                 // Left empty without a stars layer; the calls below test the same pointer before
                 // they use it.
                 if (stars) {
                     combined = StarLayers::WithStars(*picture, *stars);
                 }
                 Deconvolution::Result result;
                 try {
                     // The spans view either the sum or the picture's own planes, and both live
                     // until the job ends.
                     result = Deconvolution::Apply(stars ? Spans(combined) : Spans(picture->Planes()), width, height,
                                                   blurSize, strength, progress, stop);
                 } catch (const Cancelled&) {
                     throw OperationCancelled();
                 }
                 StopIfAsked(stop);
                 // The history text and the status are written with invariant numbers, so they
                 // read the same whatever number format the user has.
                 const NumberCulture& invariant = NumberCulture::Invariant();
                 const std::string body =
                     fmt::format("Veldrin deconvolution · strength {}, {} iterations, blur {} px{}",
                                 invariant.Format(strength, "0.00"), result.Iterations,
                                 invariant.Format(result.Fwhm, "0.0"), result.Measured ? " (from the stars)" : "");
                 const QString status = QString::fromStdString(fmt::format(
                     "Deconvolved with a {} px blur, {} iterations.", invariant.Format(result.Fwhm, "0.0"),
                     result.Iterations));
                 std::shared_ptr<EditLayer> newPicture;
                 std::shared_ptr<EditLayer> newStars;
                 if (stars) {
                     auto [sky, starPlanes] = StarLayers::SplitSharpened(*picture, *stars, combined, result.Planes);
                     newPicture = std::make_shared<EditLayer>(std::move(sky), width, height, PreviewSize, false);
                     newStars = std::make_shared<EditLayer>(std::move(starPlanes), width, height, PreviewSize, false);
                 } else {
                     // Without stars the planes can be moved into the layer, as nothing reads them
                     // afterwards; the numbers for the texts were taken before.
                     newPicture =
                         std::make_shared<EditLayer>(std::move(result.Planes), width, height, PreviewSize, false);
                 }
                 const QString text = QString::fromStdString((stars ? "Picture + Stars: " : "Picture: ") + body);
                 return [this, newPicture, newStars, text, status] {
                     // No new stars layer means the stars took no part in the run, so the
                     // pipeline's present ones are handed back and not cleared.
                     SetLayers(newPicture, newStars ? newStars : m_pipeline->Stars(), m_starsFromThis, m_starsFrom);
                     Record(text, std::nullopt);
                     SetStatus(status, false);
                 };
             });
}

} // namespace halvorn::app
