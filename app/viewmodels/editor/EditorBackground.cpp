/*
 * Gradient removal and the background pick share one path: they return at once while the editor is
 * busy, hand RunAsync a job that computes a new sky layer from the picture captured at the call,
 * and return a UiStep that installs the layer, records the step and sets the status. The layer
 * reaches the editor only in that UiStep, so a cancelled run leaves the layers as they were. The
 * gradient assessment goes another way: it runs on the pool beside the editor's runs, changes no
 * picture and posts its advice back through the dispatcher.
 */
#include "viewmodels/editor/EditorViewModel.h"

#include "common/OperationErrors.h"
#include "edit/BackgroundPick.h"
#include "process/GradientAssessment.h"
#include "process/Gradients.h"
#include "viewmodels/editor/EngineHandOver.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

// The gradient removal, the advice against it and the background pick: the sky of the linear picture.
namespace halvorn::app {
namespace {

// "+0.00123", "-0.00050": the amount added to a plane; what rounds to zero reads as "+0.00000".
QString SignedFive(double value) {
    const QString digits = QString::number(std::abs(value), 'f', 5);
    // The sign is decided on the rounded digits, not on the value: -0.000004 gives "0.00000" and
    // so a plus, while -0.00123 keeps its minus.
    const bool negative = value < 0 && digits != QLatin1String("0.00000");
    return (negative ? QStringLiteral("-") : QStringLiteral("+")) + digits;
}

// A clicked coordinate as a whole pixel, cut towards zero; far outside stays far outside.
int PixelOf(double coordinate) {
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined; 1e9 still fits a 32-bit int. Inside the range 12.9 gives 12.
    constexpr double Far = 1e9;
    return static_cast<int>(std::trunc(std::clamp(coordinate, -Far, Far)));
}

} // namespace

QString EditorViewModel::CorrectionText(double shiftRed, double shiftBlue) {
    // The shifts are negated because the text tells what was added to a plane: a shift of 0.00123
    // reads as "-0.00123".
    return QStringLiteral("red %1, blue %2").arg(SignedFive(-shiftRed), SignedFive(-shiftBlue));
}

void EditorViewModel::RemoveGradientAsync() {
    if (m_busy) {
        return;
    }
    // Read once before the run, so the removal and the text of its recorded step use the same
    // options even if the controls move meanwhile.
    const GradientOptions options = m_gradient->ToOptions();
    RunAsync(QStringLiteral("Removing the gradient"),
             [this, picture = m_pipeline->Layer(), options, tools = m_outsideTools->Tools(),
              step = QStringLiteral("Picture: gradient removed \u00b7 ") +
                     QString::fromStdString(options.Describe(m_services.Culture))](
                 const ProgressReporter&, const MessageReporter& message, std::stop_token stop) -> UiStep {
                 GradientResult result;
                 try {
                     result = Gradients::Remove(
                         SpansOf(picture->Planes()), picture->Width(), picture->Height(), options, *tools,
                         [&message](std::string_view text) { message(std::string(text)); }, stop);
                 } catch (const Cancelled&) {
                     // The processing code's own cancellation is turned into the editor's kind
                     // here; any other exception leaves the job unchanged.
                     throw OperationCancelled();
                 }
                 StopIfAsked(stop);
                 auto corrected = std::make_shared<EditLayer>(CopiesOf(result.Planes), picture->Width(),
                                                              picture->Height(), PreviewSize, false);
                 return [this, corrected, step] {
                     m_pipeline->ResetSkyBaseline();
                     // Only the sky layer is replaced; the stars and what is known of their origin
                     // are handed back as they stand.
                     SetLayers(corrected, m_pipeline->Stars(), m_starsFromThis, m_starsFrom);
                     Record(step, std::nullopt);
                     SetStatus(QStringLiteral("The gradient is out. Stretch the picture to see what is left."), false);
                 };
             });
}

void EditorViewModel::AssessGradientAsync() {
    if (m_gradientAssessmentStarted) {
        return;
    }
    // This return comes before the started flag is set, so a call made too early does not use up
    // the one assessment.
    if (OpeningFullPicture()) {
        // The advice is made on the full picture, once it is in.
        m_assessWhenFull = true;
        return;
    }
    m_gradientAssessmentStarted = true;
    UiDispatcher& dispatcher = m_services.Services.Dispatcher;
    // The pool job may outlast the editor. It works on its own copies and does not touch the
    // editor's members; the weak token lets the posted call find out whether the editor still
    // exists without keeping it alive.
    const std::weak_ptr<Alive> alive = m_alive;
    // The opening picture, also when an edit came before the first preview.
    const std::shared_ptr<EditLayer> opening =
        m_openingIndex < static_cast<int>(m_steps.size()) ? m_steps[m_openingIndex].Picture : nullptr;
    // The current layer stands in when the opening index lies past the recorded steps or that step
    // holds no picture.
    m_services.Services.Pool.RunShort([this, alive, &dispatcher, picture = opening ? opening : m_pipeline->Layer(),
                                       stop = m_stop.get_token(), culture = m_services.Culture] {
        QString advisory;
        try {
            const GradientAdvice advice =
                GradientFit::Assess(SpansOf(picture->Planes()), picture->Width(), picture->Height(), stop, culture);
            if (advice.ShouldSkip) {
                advisory = QString::fromStdString(advice.Reason);
            }
        } catch (...) {
            // Advice only: an assessment that could not be made gives none.
            advisory.clear();
        }
        // Posted after a failure or a stop too, with an empty text, so the assessing flag is
        // cleared whatever the outcome.
        dispatcher.Post([this, alive, advisory] {
            if (alive.expired()) {
                return;
            }
            m_assessingGradient = false;
            m_gradient->SetAdvisory(advisory);
        });
    });
}

void EditorViewModel::PickBackgroundAsync(QPointF point) {
    if (m_busy) {
        return;
    }
    // One click makes one pick: the mode ends before the run starts. A click while busy has
    // returned above and leaves the mode on.
    m_canvasTools->SetPickingBackground(false);
    const int x = PixelOf(point.x());
    const int y = PixelOf(point.y());
    RunAsync(QStringLiteral("Neutralising the background"),
             [this, pipeline = m_pipeline, picture = m_pipeline->Layer(), x, y](
                 const ProgressReporter&, const MessageReporter&, std::stop_token stop) -> UiStep {
                 const Stretch::Curve fit = pipeline->FitOf(LayerKind::Sky);
                 // The fit's median and noise are relative to its maximum, so both are scaled back
                 // to picture values: a maximum of 0.5 and a median of 0.2 give a sky of 0.1.
                 const double sky = fit.Maximum * fit.Median;
                 const double noise = fit.Maximum * fit.Noise;
                 StopIfAsked(stop);
                 std::optional<BackgroundPickResult> result =
                     BackgroundPick::Neutralize(*picture, x, y, PreviewSize, sky, noise);
                 // Without a measurable patch the UiStep only sets the status; no layer is
                 // replaced and no step is recorded.
                 if (!result) {
                     return [this] {
                         SetStatus(QStringLiteral("There is too little picture there to measure the background; pick "
                                                  "a patch inside the picture."),
                                   true);
                     };
                 }
                 StopIfAsked(stop);
                 return [this, result = std::move(*result), x, y] {
                     m_pipeline->ResetSkyBaseline();
                     SetLayers(result.Layer, m_pipeline->Stars(), m_starsFromThis, m_starsFrom);
                     Record(QStringLiteral("Picture: background neutralised from a %1 px patch at %2, %3")
                                .arg(result.PatchSize)
                                .arg(x)
                                .arg(y),
                            std::nullopt);
                     const QString correction = CorrectionText(result.ShiftRed, result.ShiftBlue);
                     // The correction is already applied and recorded in both cases; a patch that
                     // does not look like sky changes the message, not the result.
                     if (result.LooksLikeSky) {
                         SetStatus(QStringLiteral("Background neutralised (%1). Undo to try another patch.").arg(correction),
                                   false);
                     } else {
                         SetStatus(QStringLiteral("Neutralised (%1), but that patch looks like nebula, not sky. Undo "
                                                  "and pick darker sky.")
                                       .arg(correction),
                                   true);
                     }
                 };
             });
}

} // namespace halvorn::app
