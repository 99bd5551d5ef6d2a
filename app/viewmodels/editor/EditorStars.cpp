/*
 * Takes the stars out into a layer of their own, merges that layer back into the picture, or drops
 * it. Removing and merging hand RunAsync a long piece of work that builds new layers without
 * touching the editor's members, and that work returns a closure which puts them in place. A
 * failure or a stop before then leaves the current layers as they were. Each change sets the
 * layers first, then records a history step, then sets the status.
 */
#include "viewmodels/editor/EditorViewModel.h"

#include "common/AsciiCase.h"
#include "common/OperationErrors.h"
#include "process/tools/RcAstroRun.h"

#include <span>
#include <utility>
#include <vector>

namespace halvorn::app {
namespace {

// Passed to SetLayers where stars from another picture pass that picture's label.
const QString StarsFromThisPicture = QStringLiteral("this picture");

// Copies the samples themselves, not the shared pointers, so the layer built from them has planes
// of its own. No pointer in the list may be null.
EditLayer::PlaneList Copies(const std::vector<SharedPlane>& planes) {
    EditLayer::PlaneList copies;
    copies.reserve(planes.size());
    for (const SharedPlane& plane : planes) {
        copies.push_back(*plane);
    }
    return copies;
}

} // namespace

bool EditorViewModel::CanRemoveStars() const {
    return !m_hasStars;
}

void EditorViewModel::RemoveStarsAsync() {
    if (m_busy || m_hasStars) {
        return;
    }
    // The layer, the tools and the options are captured when the command is given, so settings
    // changed while the work runs do not reach it.
    RunAsync(QStringLiteral("Removing the stars"),
             [this, picture = m_pipeline->Layer(), tools = m_outsideTools->Tools(),
              options = m_outsideTools->StarRemoval(m_sharpen->StarUnscreen())](
                 const ProgressReporter& progress, const MessageReporter& message, std::stop_token stop) -> UiStep {
                 // The spans only view the layer's samples; the captured shared pointer keeps that
                 // layer alive while the tool reads them.
                 std::vector<std::span<const float>> planes(picture->Planes().begin(), picture->Planes().end());
                 RcResult result;
                 try {
                     result = RcAstro::Run("sxt", planes, picture->Width(), picture->Height(), options.Arguments(),
                                           true, progress, [&message](std::string_view text) {
                                               message(std::string(text));
                                           },
                                           *tools, stop, 0);
                 } catch (const Cancelled&) {
                     // The tool's own Cancelled leaves here as OperationCancelled; other
                     // exceptions pass through unchanged.
                     throw OperationCancelled();
                 }
                 // The stars were asked for, yet the result holds them as an optional, which is
                 // dereferenced further down.
                 if (!result.Stars) {
                     throw ToolError("The star removal gave no stars picture.");
                 }
                 // Building a layer copies every plane, so a stop is looked for before each of the
                 // two.
                 StopIfAsked(stop);
                 auto starless = std::make_shared<EditLayer>(Copies(result.Planes), picture->Width(),
                                                             picture->Height(), PreviewSize, false);
                 StopIfAsked(stop);
                 auto stars = std::make_shared<EditLayer>(Copies(*result.Stars), picture->Width(), picture->Height(),
                                                          PreviewSize, false);
                 return [this, starless, stars, device = ToAsciiUpper(result.Device)] {
                     SetLayers(starless, stars, true, StarsFromThisPicture);
                     Record(QStringLiteral("Took the stars out (%1): the stars are a layer of their own")
                                .arg(m_outsideTools->StarToolName()),
                            std::nullopt);
                     SetStatus(QStringLiteral("The stars are a layer of their own now (%1). Stretch the picture and "
                                              "the stars apart.")
                                   .arg(QString::fromStdString(device)),
                               false);
                 };
             });
}

void EditorViewModel::MergeStarsAsync() {
    // Asks the pipeline itself for the stars layer, since that is what the flattening reads.
    if (m_busy || !m_pipeline->Stars()) {
        return;
    }
    RunAsync(QStringLiteral("Merging layers"),
             [this, pipeline = m_pipeline](const ProgressReporter& progress, const MessageReporter& message,
                                           std::stop_token stop) -> UiStep {
                 message("Flattening Picture and Stars with their current look\u2026");
                 // The planes come back with both layers' looks already worked into their values.
                 EditLayer::PlaneList planes = pipeline->RenderMergedPlanes(progress, stop);
                 StopIfAsked(stop);
                 const auto& picture = pipeline->Layer();
                 auto merged = std::make_shared<EditLayer>(std::move(planes), picture->Width(), picture->Height(),
                                                           PreviewSize, false);
                 return [this, merged] {
                     // The looks are already in the merged pixels, so the picture's look goes back
                     // to the identity. Keeping the old one would apply it a second time.
                     m_looks[0] = LayerLook::IdentityMerged();
                     SetLayers(merged, nullptr, false, QString());
                     Record(QStringLiteral("Merged Picture and Stars layers for final touches"), std::nullopt);
                     SetStatus(QStringLiteral("Layers merged. Curves, contrast and saturation are now ready for final "
                                              "adjustments on the whole picture (Undo un-merges)."),
                               false);
                 };
             });
}

void EditorViewModel::DropStars() {
    if (m_busy || !m_hasStars) {
        return;
    }
    // The picture layer stays as it is, without its stars: unlike merging, this does not put their
    // light back. There is nothing to compute, so it runs at once without RunAsync.
    SetLayers(m_pipeline->Layer(), nullptr, false, QString());
    Record(QStringLiteral("Dropped the stars layer"), std::nullopt);
    SetStatus(QStringLiteral("The stars layer is gone."), false);
}

} // namespace halvorn::app
