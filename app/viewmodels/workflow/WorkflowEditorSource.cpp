// The editor hand-off: the chosen workflow's fresh result turned into what the editor opens from.
#include "viewmodels/workflow/WorkflowViewModel.h"

#include "common/FileNameText.h"
#include "common/OperationErrors.h"
#include "edit/StarStretchOptions.h"
#include "workflow/graph/WorkPicture.h"

#include <QPointer>

#include <limits>
#include <new>
#include <stdexcept>

namespace halvorn::app {
namespace {

LinearPicture LinearOf(const WorkPicture& picture) {
    return LinearPicture{.Planes = picture.GetPlanes(), .Width = picture.Width(), .Height = picture.Height()};
}

// NaN marks a number the picture does not carry, so it cannot be mistaken for a measured 0.
double NumberOr(const WorkPicture& picture, const char* name) {
    const auto found = picture.Numbers().find(name);
    return found == picture.Numbers().end() ? std::numeric_limits<double>::quiet_NaN() : found->second;
}

// The message of a failure the status line reports, or none for one that goes on to the crash reports.
std::optional<std::string> ReadFailureMessage(const std::exception_ptr& failure) {
    // Throwing the stored exception again lets its type choose the text. Anything not listed falls
    // to the last handler and gives none, and the caller then passes it to ReportUnexpected.
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return "not enough memory for the result.";
    } catch (const PictureGoneError& error) {
        return error.what();
    } catch (const InvalidOperation& error) {
        return error.what();
    } catch (const std::ios_base::failure& error) {
        return error.what();
    } catch (const std::filesystem::filesystem_error& error) {
        return error.what();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

// Reads the result's pictures on a pool thread and hands the finished source to done in a call
// posted to the dispatcher. When there is nothing to read, done is called with none before this
// method returns, so a caller must be ready for both.
void WorkflowViewModel::EditorSourceAsync(std::function<void(std::optional<EditorSource>)> done) {
    Workflow* workflow = Chosen();
    const StepView* result = workflow && ResultReady() ? ViewOf(workflow->ResultId) : nullptr;
    if (result == nullptr || !result->Outputs) {
        done(std::nullopt);
        return;
    }
    const PictureMap outputs = *result->Outputs;
    const auto sky = outputs.find("sky");
    if (sky == outputs.end() || !sky->second) {
        // A recipe whose result gives no finished picture is a fault of the recipe, not of the user's data.
        ReportUnexpected(std::make_exception_ptr(std::logic_error("The workflow's result has no \"sky\" picture.")));
        done(std::nullopt);
        return;
    }
    const auto stars = outputs.find("stars");
    // The worker gets its own shared pointers, so the pictures stay alive even if the step's
    // outputs are replaced while it reads. A recipe without a "stars" output is valid and gives a
    // null pointer.
    const std::shared_ptr<WorkPicture> skyPicture = sky->second;
    const std::shared_ptr<WorkPicture> starsPicture = stars == outputs.end() ? nullptr : stars->second;
    // The worker merely carries this pointer along; it is tested in the posted call. The
    // dispatcher is captured by reference on its own, so the worker need not reach through the
    // model, but it has to outlive the job.
    QPointer<WorkflowViewModel> self(this);
    UiDispatcher& dispatcher = m_services.Dispatcher;
    m_services.Pool.RunShort([=, &dispatcher, done = std::move(done)]() mutable {
        // Shared between the worker and the posted call, so the planes are not copied on the way
        // and can still be moved out at the end.
        auto read = std::make_shared<std::pair<LinearPicture, std::optional<LinearPicture>>>();
        std::exception_ptr failure;
        try {
            read->first = LinearOf(*skyPicture);
            if (starsPicture) {
                read->second = LinearOf(*starsPicture);
            }
        } catch (...) {
            // Kept and carried over, because the status line and the reports are reached from the
            // posted call, not from the pool thread.
            failure = std::current_exception();
        }
        dispatcher.Post([=, done = std::move(done)] {
            // The model may have gone or been disposed of during the read. done is still called,
            // so the caller can end its own waiting state.
            if (!self || self->m_disposed) {
                done(std::nullopt);
                return;
            }
            if (failure) {
                if (const std::optional<std::string> message = ReadFailureMessage(failure)) {
                    self->SetStatus(QStringLiteral("Could not read the result: ") + QString::fromStdString(*message),
                                    true);
                } else {
                    self->ReportUnexpected(failure);
                }
                done(std::nullopt);
                return;
            }
            done(self->EditorSourceOf(std::move(read->first), std::move(read->second), *skyPicture));
        });
    });
}

EditorSource WorkflowViewModel::EditorSourceOf(LinearPicture picture, std::optional<LinearPicture> stars,
                                               const WorkPicture& sky) const {
    const Workflow& workflow = *Chosen();
    std::string detail;
    std::optional<LayerLook> starsLook;
    for (const WorkNode& node : workflow.Nodes) {
        const StepView* view = ViewOf(node.Id);
        // Steps that did not finish add neither their title nor their star look. The state comes
        // from the copied view, not from the node.
        if (view == nullptr || view->State != NodeState::Done) {
            continue;
        }
        if (node.Kind != NodeKind::Result) {
            // The separator goes in front of each title but the first, so titles A and B give "A ·
            // B".
            detail += (detail.empty() ? "" : " · ") + node.Title;
        }
        // The star stretch's look is the stars layer's: without one there is nothing it applies to.
        if (const auto* stretch = node.Options.As<StarStretchOptions>(); stretch != nullptr && stars && !starsLook) {
            starsLook = stretch->ToLayerLook();
        }
    }
    EditorSource source;
    source.Title = m_setup.Target + " · " + workflow.Title;
    source.Detail = detail;
    source.FileStem = FileNameText(m_setup.Target + "_" + workflow.Title, FileNameSpaces::Underscored);
    source.Picture = std::move(picture);
    source.TemporaryDirectory = m_setup.TemporaryDirectory.string();
    source.InitialLook = LayerLook::Default(LayerKind::Sky);
    source.FitFullResolution = true;
    source.StarsLabel = stars ? "the workflow" : "";
    source.Stars = std::move(stars);
    source.InitialStarsLook = starsLook;
    // The setup may come without this function, and calling an empty one would throw; the list of
    // inputs then stays empty.
    if (m_setup.StackFiles) {
        for (const std::filesystem::path& file : m_setup.StackFiles()) {
            source.Inputs.push_back(file.string());
        }
    }
    source.Kind = "picture";
    // Both references belong to the sky picture and are NaN when it does not carry them.
    source.SkyNoiseReference = NumberOr(sky, "sky_ref_sig");
    source.SkyNoiseReferencePeak = NumberOr(sky, "sky_ref_peak");
    return source;
}

} // namespace halvorn::app
