// The review pane of the workflow window's model: at a pause before a step with a review, the step's session is
// prepared and rendered on the pool and its pictures shown on the UI thread; live sessions follow every edit, the
// others on "Update preview"; where the user zooms in, the part in view is rendered again at full size.
#include "viewmodels/workflow/WorkflowViewModel.h"

#include "common/OperationErrors.h"
#include "services/NightVision.h"
#include "viewmodels/editor/PreviewBitmap.h"
#include "viewmodels/workflow/steps/CropStep.h"
#include "workflow/reviews/CropReviewSession.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <ios>
#include <stdexcept>
#include <optional>
#include <string>

namespace halvorn::app {
namespace {

using Clock = std::chrono::steady_clock;

// A view change waits this long for the next before a full-size window is rendered.
constexpr std::chrono::milliseconds WindowDelay{120};

// Taken from the steady clock, so a change of the system time during a render does not distort the
// figure; 1.5 seconds give 1500.
double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What a review shows of a failure: the previews' and the windows' expected kinds give their message; a stop
// ends a render unseen; any other failure is none of the user's doing and goes to the background-error report.
enum class Expected { Preview, Window };

// Both members unset means a stop, of which nothing is shown or reported.
struct Failure {
    std::optional<std::string> Message;
    bool Unexpected = false;
};

// Rethrows the stored exception to sort it by type. A handler whose condition does not hold
// returns nothing and falls through to the end: a ToolError gives its message for a preview but
// counts as unexpected for a window, while an invalid_argument does the reverse.
Failure FailureOf(const std::exception_ptr& failure, Expected expected) {
    const bool preview = expected == Expected::Preview;
    try {
        std::rethrow_exception(failure);
    } catch (const Cancelled&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {"not enough memory for the preview.", false};
    } catch (const InvalidOperation& error) {
        return {std::string(error.what()), false};
    } catch (const ToolError& error) {
        // Every outside tool's failure, not only RC-Astro's: a gradient review's GraXpert says why as well.
        if (preview) return {std::string(error.what()), false};
    } catch (const InvalidData& error) {
        if (preview) return {std::string(error.what()), false};
    } catch (const std::filesystem::filesystem_error& error) {
        if (preview) return {std::string(error.what()), false};
    } catch (const std::ios_base::failure& error) {
        if (preview) return {std::string(error.what()), false};
    } catch (const std::invalid_argument& error) {
        if (!preview) return {std::string(error.what()), false};
    } catch (const std::out_of_range& error) {
        if (!preview) return {std::string(error.what()), false};
    } catch (...) {
    }
    // Reached by unknown exceptions and by known ones that are not expected for this kind of
    // render.
    return {std::nullopt, true};
}

} // namespace

void WorkflowViewModel::ReportUnexpected(const std::exception_ptr& failure) const {
    if (m_setup.ReportBackgroundError) {
        m_setup.ReportBackgroundError(failure);
    }
}

QImage WorkflowViewModel::BitmapOf(const PreviewImage& image) const {
    static const NightVision plain(false);
    return PreviewBitmap::ToBitmap(image, m_setup.Night ? *m_setup.Night : plain);
}

// Prefers the session's full-size width; a session without one is measured by its preview picture,
// and 0 means there is nothing to measure yet.
int WorkflowViewModel::ReviewWidth() const {
    if (m_review && m_review->FullWidth() > 0) return m_review->FullWidth();
    return m_reviewAfter.isNull() ? 0 : m_reviewAfter.width();
}

int WorkflowViewModel::ReviewHeight() const {
    if (m_review && m_review->FullHeight() > 0) return m_review->FullHeight();
    return m_reviewAfter.isNull() ? 0 : m_reviewAfter.height();
}

QString WorkflowViewModel::ReviewHeaderText() const {
    return ShowsKind("Crop")
               ? QStringLiteral("Frame the stack for all subsequent steps: drag the crop handles, move inside "
                                "the box, or drag the top handle to rotate. Click Continue to apply the crop.")
               : QStringLiteral("The workflow is waiting. Set the step at the right as you like; the preview "
                                "shows what it would make. Continue runs it and goes on.");
}

void WorkflowViewModel::SettingsChanged() {
    if (!m_paused) {
        return;
    }
    emit ReviewSettingsChanged();
    if (!m_review) {
        return;
    }
    // A session that is not live is only marked stale, and the signal goes out for the first edit
    // alone; further edits change nothing until a render clears the mark.
    if (m_reviewLive) {
        RenderReview();
    } else if (!m_reviewStale) {
        m_reviewStale = true;
        emit ReviewChanged();
    }
}

// Starts the review on the UI thread, opens the session on the pool and comes back to the UI
// thread to install it and ask for the first render. Each early exit clears m_reviewBusy and
// leaves a note in the pane.
void WorkflowViewModel::PrepareReview(const WorkNode& node) {
    m_showReviewPane = true;
    m_reviewBusy = true;
    m_reviewAfter = m_reviewBefore = QImage();
    m_showBefore = false;
    m_reviewNote.clear();
    // A new stop source for each pause serves two ends: it cancels the work, and its address tells
    // this pause's results from those of another.
    m_reviewStop = std::make_shared<std::stop_source>();
    emit ReviewChanged();
    if (!m_setup.OpenReview) {
        m_reviewNote = QStringLiteral("No preview: this window makes no previews.");
        m_reviewBusy = false;
        emit ReviewChanged();
        return;
    }
    PictureMap inputs;
    try {
        // The run waits at the pause, so the steps' pictures hold still here.
        inputs = Chosen()->InputsOf(node);
    } catch (const std::exception& error) {
        m_reviewNote = QStringLiteral("No preview: ") + QString::fromStdString(error.what());
        m_reviewBusy = false;
        emit ReviewChanged();
        return;
    }
    ++m_counters.Prepares;
    m_reviewPreparing = true;
    // The task gets copies of what it needs from the node, so the pool thread does not read the
    // workflow.
    const std::string kind = *node.Review;
    const std::optional<std::string> tool = node.Tool;
    const std::shared_ptr<std::stop_source> stop = m_reviewStop;
    const WorkflowSetup::ReviewOpener open = m_setup.OpenReview;
    QPointer<WorkflowViewModel> self(this);
    UiDispatcher& dispatcher = m_services.Dispatcher;
    // The dispatcher is captured by reference and must outlive the task. The model is held by a
    // QPointer, which is tested only after the return to the UI thread.
    m_services.Pool.RunShort([=, &dispatcher] {
        std::shared_ptr<ReviewSession> session;
        std::exception_ptr failure;
        try {
            session = open(kind, tool, inputs, stop->get_token());
        } catch (...) {
            failure = std::current_exception();
        }
        dispatcher.Post([=] {
            // After CloseReview m_reviewStop is null, and after a later PrepareReview it is
            // another object; either way this result no longer belongs to the pane.
            if (!self || self->m_reviewStop != stop || stop->stop_requested()) {
                return; // the pause has ended: the session is dropped
            }
            self->m_reviewPreparing = false;
            if (failure) {
                const Failure seen = FailureOf(failure, Expected::Preview);
                if (seen.Message) {
                    self->m_reviewNote = QStringLiteral("No preview: ") + QString::fromStdString(*seen.Message);
                } else if (seen.Unexpected) {
                    self->ReportUnexpected(failure);
                }
                self->m_reviewBusy = false;
                emit self->ReviewChanged();
                return;
            }
            // The session must be in place before ReviewOpened, which reads m_review, and before
            // RenderReview, which returns at once without it.
            self->m_review = session;
            self->ReviewOpened();
            self->m_reviewLive = session->Live();
            self->m_reviewNote = QString::fromStdString(session->Description());
            emit self->ReviewChanged();
            self->RenderReview();
        });
    });
}

void WorkflowViewModel::ReviewOpened() {
    m_reviewHasBackground = m_review && m_review->HasBackground();
    const WorkNode* node = Node();
    // Null for any other kind of session. The crop editor opens only if the session and the
    // selected step's record are both of the crop kind.
    const auto* crop = dynamic_cast<CropReviewSession*>(m_review.get());
    const CropOptions* options = node ? node->Options.As<CropOptions>() : nullptr;
    if (crop && options) {
        const AutoCropBounds& bounds = crop->AutoCrop();
        // Automatic bounds with no width or height are passed on as none at all.
        m_editors.Crop->OpenReview(crop->FullWidth(), crop->FullHeight(),
                                   bounds.Width > 0 && bounds.Height > 0 ? std::optional(bounds) : std::nullopt);
        LoadCrop(*node, *options);
        m_editors.Crop->SetIsReviewCropping(true);
    } else {
        m_editors.Crop->SetIsReviewCropping(false);
    }
    m_reviewFullSize = m_review && m_review->FullWidth() > 0;
    emit NodePanelChanged();
    emit ReviewChanged();
}

// Asks running work to stop and lets go of the session. Tasks still on the pool hold their own
// shared pointers, so session and stop source live until they finish, and their results are
// dropped because m_review no longer matches.
void WorkflowViewModel::CloseReview() {
    if (m_reviewStop) {
        m_reviewStop->request_stop();
    }
    m_reviewStop.reset();
    m_review.reset();
    m_editors.Crop->CloseReview();
    m_viewTimer->Stop();
    // Cleared here because a late result of this session returns before it touches the flags; left
    // set, they would keep the next review from rendering.
    m_renderRunning = m_renderAgain = m_windowRunning = m_windowAgain = false;
    m_showReviewPane = false;
    m_reviewPreparing = false;
    m_reviewCrop = QImage();
    m_reviewCropRect = QRectF();
    m_reviewFullSize = false;
    m_reviewHasBackground = false;
    m_reviewBusy = m_reviewUpdating = m_reviewStale = false;
    m_reviewAfter = m_reviewBefore = QImage();
    emit NodePanelChanged();
    emit ReviewChanged();
}

void WorkflowViewModel::UpdatePreview() {
    RenderReview();
}

// Lets one render run at a time. Requests that arrive meanwhile set a single flag, so five edits
// during one render of a live session lead to one more render, with the latest settings.
void WorkflowViewModel::RenderReview() {
    if (!m_review || !Node()) {
        return;
    }
    if (m_renderRunning) {
        m_renderAgain = true;
        return;
    }
    m_renderRunning = true;
    // A live session keeps its picture usable and shows m_reviewUpdating instead of the busy
    // state.
    m_reviewBusy = !m_review->Live();
    emit ReviewChanged();
    RenderPass();
}

void WorkflowViewModel::RenderPass() {
    // Cleared before the options are copied, so an edit after this point asks for another pass.
    m_renderAgain = false;
    m_reviewUpdating = m_review->Live();
    emit ReviewChanged();
    const std::shared_ptr<ReviewSession> session = m_review;
    const std::shared_ptr<std::stop_source> stop = m_reviewStop;
    const StepOptions options = Node()->Options;
    const bool background = m_reviewShowBackground;
    QPointer<WorkflowViewModel> self(this);
    UiDispatcher& dispatcher = m_services.Dispatcher;
    const auto started = Clock::now();
    ++m_counters.Renders;
    const ProgressReceiver progress = [self, &dispatcher](double fraction) {
        dispatcher.Post([self, fraction] {
            // Progress is posted and may arrive late; once the render has ended it is ignored.
            if (self && self->m_renderRunning) self->SetProgress(fraction, true);
        });
    };
    m_services.Pool.RunShort([=, &dispatcher] {
        std::optional<ReviewPictures> pictures;
        std::exception_ptr failure;
        double sessionMs = 0;
        try {
            // Renders of one session run one at a time, so the switch is set here, between them.
            session->ShowBackground = background;
            // Measures the session's work alone, while the time from started also includes waiting
            // for the pool and for the UI thread.
            const auto start = Clock::now();
            pictures = session->Render(options, progress, stop->get_token());
            sessionMs = MillisecondsSince(start);
        } catch (...) {
            failure = std::current_exception();
        }
        dispatcher.Post([=] {
            if (!self) {
                return;
            }
            WorkflowViewModel& model = *self;
            // Must come before any flag is written, since the flags may already belong to a newer
            // review.
            if (model.m_review != session) {
                return; // the review has closed; a later one keeps its own flags
            }
            if (pictures) {
                model.m_counters.LastRenderMs = MillisecondsSince(started);
                model.m_counters.SessionRenderMs = sessionMs;
                model.m_reviewNote = QString::fromStdString(session->Description());
                // A picture the session did not deliver clears the old one, so before and after
                // always stem from the same render.
                model.m_reviewAfter = pictures->After ? model.BitmapOf(*pictures->After) : QImage();
                model.m_reviewBefore = pictures->Before ? model.BitmapOf(*pictures->Before) : QImage();
                model.m_reviewStale = false;
                // The full-size part was made with the older settings, so it is asked for again
                // along with the new preview.
                model.RenderWindow();
                // The return leaves m_renderRunning set, so requests between the passes still only
                // raise the flag. Sessions that are not live do not repeat by themselves.
                if (model.m_renderAgain && session->Live()) {
                    model.RenderPass();
                    return;
                }
            } else if (failure) {
                // A failure leaves the last pictures in place and ends the repetition, as the
                // flags below are cleared.
                const Failure seen = FailureOf(failure, Expected::Preview);
                if (seen.Message) {
                    model.m_reviewNote = QStringLiteral("No preview: ") + QString::fromStdString(*seen.Message);
                } else if (seen.Unexpected) {
                    model.ReportUnexpected(failure);
                }
            }
            model.m_renderRunning = model.m_renderAgain = false;
            model.m_reviewBusy = false;
            model.m_reviewUpdating = false;
            emit model.ReviewChanged();
        });
    });
}

void WorkflowViewModel::SetShowBefore(bool on) {
    if (Assign(m_showBefore, on)) {
        emit ReviewChanged();
        // The full-size part shows either the before or the after state, so the switch needs it
        // rendered anew.
        RenderWindow();
    }
}

void WorkflowViewModel::SetReviewShowBackground(bool on) {
    if (!Assign(m_reviewShowBackground, on)) {
        return;
    }
    emit ReviewChanged();
    if (m_review) {
        // The session takes the switch over only at the start of a render, hence a full render and
        // not just a repaint.
        RenderReview();
    }
}

void WorkflowViewModel::ReviewViewChanged(const QRectF& view, double zoom) {
    m_view = view;
    m_zoom = zoom;
    if (NeedsWindow()) {
        // Each change gets a new number and restarts the timer, so during a drag only the last
        // view is rendered; a callback with an older number does nothing.
        const int generation = ++m_viewGeneration;
        m_viewTimer->Start(WindowDelay, false, [this, generation] {
            if (generation == m_viewGeneration) RenderWindow();
        });
    } else if (!m_reviewCrop.isNull() || !m_reviewCropRect.isNull()) {
        // The preview is sharp enough at this zoom, so the full-size part is removed.
        m_reviewCrop = QImage();
        m_reviewCropRect = QRectF();
        emit ReviewChanged();
    }
}

// Tells whether the preview would be stretched by more than a fifth. With a full width of 6000 and
// a preview of 1500, zoom 0.25 gives 1.0 and needs no window, while zoom 0.5 gives 2.0 and does.
bool WorkflowViewModel::NeedsWindow() const {
    return m_review && m_review->FullWidth() > 0 && !m_reviewAfter.isNull() && m_view.width() > 0 &&
           m_zoom * m_review->FullWidth() / m_reviewAfter.width() > 1.2;
}

bool WorkflowViewModel::ViewExceedsWindowLimit() const {
    // A view of 3000 by 1600 is exactly at the limit and still passes.
    return m_review && m_review->FullWidth() > 0 && m_view.width() * m_view.height() > 4'800'000;
}

// Adds 15 percent on every side, so a small pan stays inside the rendered part, and cuts the
// result to the image. A view of 1000 by 800 at 500, 400 becomes 1300 by 1040 at 350, 280.
QRect WorkflowViewModel::WindowRect(const QRectF& view, int fullWidth, int fullHeight) {
    const double w = view.width();
    const double h = view.height();
    QRectF rect = QRectF(view.x() - 0.15 * w, view.y() - 0.15 * h, 1.3 * w, 1.3 * h)
                      .intersected(QRectF(0, 0, fullWidth, fullHeight));
    const double area = rect.width() * rect.height();
    if (area > 4'000'000) {
        // Scaling both sides by s scales the area by s squared. A view of 2400 by 1800 inside a
        // larger image grows to 3120 by 2340; s is about 0.74 and the result is 2309 by 1732
        // around the same centre.
        const double s = std::sqrt(4'000'000 / area);
        rect = QRectF(rect.x() + rect.width() * (1 - s) / 2, rect.y() + rect.height() * (1 - s) / 2,
                      rect.width() * s, rect.height() * s);
    }
    // Each side is at least 16 pixels, even where view and image do not overlap.
    return QRect(static_cast<int>(std::floor(rect.x())), static_cast<int>(std::floor(rect.y())),
                 std::max(16, static_cast<int>(std::floor(rect.width()))),
                 std::max(16, static_cast<int>(std::floor(rect.height()))));
}

// Follows the pattern of RenderReview: one pass at a time, and a request during it is remembered
// once.
void WorkflowViewModel::RenderWindow() {
    if (m_windowRunning) {
        m_windowAgain = true;
        return;
    }
    m_windowRunning = true;
    WindowPass();
}

void WorkflowViewModel::WindowPass() {
    m_windowAgain = false;
    // Checked on every pass, since the review, zoom or preview may have changed since the request.
    // If no window is due, the old one is taken away so that it does not cover the preview.
    if (!m_review || !Node() || !NeedsWindow() || ViewExceedsWindowLimit()) {
        m_windowRunning = false;
        if (!m_reviewCrop.isNull() || !m_reviewCropRect.isNull()) {
            m_reviewCrop = QImage();
            m_reviewCropRect = QRectF();
            emit ReviewChanged();
        }
        return;
    }
    const std::shared_ptr<ReviewSession> session = m_review;
    const std::shared_ptr<std::stop_source> stop = m_reviewStop;
    const StepOptions options = Node()->Options;
    // Rectangle, options and side are fixed here for the whole pass; later changes count through
    // m_windowAgain.
    const QRect rect = WindowRect(m_view, session->FullWidth(), session->FullHeight());
    const bool before = m_showBefore;
    QPointer<WorkflowViewModel> self(this);
    UiDispatcher& dispatcher = m_services.Dispatcher;
    m_services.Pool.RunShort([=, &dispatcher] {
        std::optional<PreviewImage> picture;
        std::exception_ptr failure;
        try {
            picture = session->RenderWindow(options, before, rect.x(), rect.y(), rect.width(), rect.height(),
                                            stop->get_token());
        } catch (...) {
            failure = std::current_exception();
        }
        dispatcher.Post([=] {
            if (!self) {
                return;
            }
            WorkflowViewModel& model = *self;
            // Leaves m_windowRunning alone: CloseReview has reset it, and a newer review may have
            // set it again.
            if (model.m_review != session) {
                ++model.m_counters.WindowsDropped;
                return;
            }
            // If another pass is already asked for, this picture is out of date and is not shown.
            if (picture && !model.m_windowAgain) {
                model.m_reviewCrop = model.BitmapOf(*picture);
                // The size comes from the picture delivered, which need not equal the size asked
                // for.
                model.m_reviewCropRect = QRectF(rect.x(), rect.y(), picture->Width, picture->Height);
                ++model.m_counters.Windows;
                emit model.ReviewChanged();
            } else if (picture) {
                ++model.m_counters.WindowsDropped; // made for an older view or another review
            } else if (failure) {
                const Failure seen = FailureOf(failure, Expected::Window);
                if (seen.Message) {
                    model.m_reviewNote = QStringLiteral("No full-size view: ") + QString::fromStdString(*seen.Message);
                    emit model.ReviewChanged();
                } else if (seen.Unexpected) {
                    model.ReportUnexpected(failure);
                }
                model.m_windowAgain = false; // a failed pass ends the repetition
            }
            if (model.m_windowAgain) {
                // The running flag stays set across the repeat, so no second pass can start beside
                // it.
                model.WindowPass();
            } else {
                model.m_windowRunning = false;
            }
        });
    });
}

} // namespace halvorn::app
