#include "viewmodels/editor/EditorViewModel.h"

#include "common/FailureReason.h"
#include "common/SaveFailure.h"
#include "viewmodels/common/PropertyRule.h"

#include <cstddef>
#include <filesystem>
#include <new>
#include <utility>

namespace halvorn::app {

namespace {

// Keeps a value of the run alive across the pool and the posted calls, which must be copyable.
template <typename T> std::shared_ptr<T> Shared(T value) {
    return std::make_shared<T>(std::move(value));
}

// Room for a sentence that names a file by its path.
constexpr std::size_t MostFailureCharacters = 1200;

} // namespace

std::span<const EditorViewModel::Announcement> EditorViewModel::BusyAnnounces() {
    static constexpr Announcement list[] = {&EditorViewModel::IdleChanged};
    return list;
}

void EditorViewModel::SetBusy(bool busy) {
    if (!Assign(m_busy, busy)) {
        return;
    }
    emit BusyChanged();
    Announce(BusyAnnounces());
    m_canvasTools->SetBusy(busy);
    m_historyColumn->SetBusy(busy);
}

std::optional<EditorViewModel::RunFailure> EditorViewModel::FailureText(const QString& label,
                                                                        const std::exception_ptr& error) {
    const auto failed = [&label](const char* message) {
        return RunFailure{label + QStringLiteral(" failed: ") + QString::fromUtf8(message), true};
    };
    try {
        std::rethrow_exception(error);
    } catch (const OperationCancelled&) {
        return RunFailure{QStringLiteral("Cancelled."), false};
    } catch (const RenderCancelled&) {
        return RunFailure{QStringLiteral("Cancelled."), false};
    } catch (const SaveFailure& failure) {
        // A sentence of its own: what could not be saved, why and what to do.
        return RunFailure{QString::fromUtf8(failure.what()), true};
    } catch (const std::filesystem::filesystem_error& failure) {
        // The file and the system's reason, not the library's wording.
        return failed(FailureSentence(failure, MostFailureCharacters).c_str());
    } catch (const std::runtime_error& failure) {
        // The file system's errors, damaged or unsupported data, the writers' errors: sentences for the user.
        return failed(failure.what());
    } catch (const std::invalid_argument& failure) {
        // The engine's argument errors are sentences too.
        return failed(failure.what());
    } catch (const std::bad_alloc&) {
        return failed("there is not enough memory for it.");
    } catch (...) {
        return std::nullopt;
    }
}

void EditorViewModel::RunAsync(const QString& label, RunWork work) {
    // Nor while a stroke is painted: the run's result would replace the layer under the brush.
    if (m_busy || m_currentStroke) {
        return;
    }
    // Before Busy is announced, so that CanCancel reads true with it.
    m_runCancellation = std::make_shared<std::stop_source>();
    SetBusy(true);
    if (Assign(m_progress, 0.0)) {
        emit ProgressChanged();
    }
    if (Assign(m_progressKnown, false)) {
        emit ProgressKnownChanged();
    }
    SetStatus(label + QStringLiteral("\u2026"), false);

    UiDispatcher& dispatcher = m_services.Services.Dispatcher;
    const std::weak_ptr<Alive> alive = m_alive;
    // Reports are posted in the order they are made, so they reach the UI thread in order.
    ProgressReporter progress = [this, alive, &dispatcher](double value) {
        dispatcher.Post([this, alive, value] {
            if (alive.expired()) {
                return;
            }
            if (Assign(m_progressKnown, true)) {
                emit ProgressKnownChanged();
            }
            if (Assign(m_progress, value)) {
                emit ProgressChanged();
            }
        });
    };
    MessageReporter message = [this, alive, &dispatcher](const std::string& text) {
        if (text.empty()) {
            return;
        }
        dispatcher.Post([this, alive, text = QString::fromStdString(text)] {
            if (!alive.expired()) {
                SetStatus(text, false);
            }
        });
    };
    m_services.Services.Pool.RunLong([this, alive, &dispatcher, label, work = std::move(work),
                                      progress = std::move(progress), message = std::move(message),
                                      cancel = m_runCancellation](std::stop_token shutdown) {
        // The work stops when the editor cancels or the pool shuts down.
        std::stop_source combined;
        std::stop_callback onCancel(cancel->get_token(), [&combined] { combined.request_stop(); });
        std::stop_callback onShutdown(shutdown, [&combined] { combined.request_stop(); });
        auto step = Shared<UiStep>({});
        auto error = Shared<std::exception_ptr>({});
        try {
            *step = work(progress, message, combined.get_token());
        } catch (...) {
            *error = std::current_exception();
        }
        dispatcher.Post([this, alive, label, step, error] {
            if (alive.expired()) {
                return;
            }
            // Busy clears whatever happens below, an unexpected error included, which then goes on to the
            // application's guard and the crash report.
            struct Finish {
                EditorViewModel& Model;
                ~Finish() { Model.FinishRun(); }
            } finish{*this};
            if (!*error && *step) {
                try {
                    (*step)();
                } catch (...) {
                    *error = std::current_exception();
                }
            }
            if (!*error) {
                return;
            }
            if (const auto failure = FailureText(label, *error)) {
                SetStatus(failure->Text, failure->IsError);
                return;
            }
            std::rethrow_exception(*error);
        });
    });
}

void EditorViewModel::FinishRun() {
    m_runCancellation.reset();
    SetBusy(false);
    if (m_savingProject) {
        m_savingProject = false;
        const bool saved = std::exchange(m_projectSaveSucceeded, false);
        emit ProjectSaveEnded(saved);
        if (saved) {
            emit ProjectSaved();
        }
    }
}

void EditorViewModel::Cancel() {
    if (m_busy && m_runCancellation) {
        m_runCancellation->request_stop();
    }
}

} // namespace halvorn::app
