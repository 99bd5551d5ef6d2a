#include "viewmodels/handoffs/OnDemandInputs.h"

#include "colour/ColourPalette.h"
#include "colour/DualBandExtract.h"
#include "common/OperationErrors.h"
#include "pictures/FitsReader.h"
#include "viewmodels/ViewModelServices.h"
#include "viewmodels/colour/ColourRun.h"
#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/rail/SessionGroup.h"
#include "workflow/ColourOptions.h"
#include "workflow/EditorPlanes.h"

#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>

namespace halvorn::app {
namespace {

constexpr auto WaitStep = std::chrono::milliseconds(100);

// Waits for the UI thread's answer; a stop request ends the wait at once (the stack itself stops on its token).
template <typename T> T Await(std::future<T>& answer, const std::stop_token& stop) {
    while (answer.wait_for(WaitStep) != std::future_status::ready) {
        if (stop.stop_requested()) {
            throw Cancelled();
        }
    }
    return answer.get();
}

} // namespace

struct OnDemandInputs::State {
    QPointer<HandOffsPanel> HandOffs;
    UiDispatcher& Ui;
    const NumberCulture& Culture;
    Setup Asked;
    // Letters stacked anew the first time they are asked for; guarded, as the UI thread takes them out.
    std::shared_ptr<std::set<char>> StackAgain;

    struct Made {
        std::string Path{};
        std::string Filter{};
    };

    // The sessions of a letter among the target's ('C', 'D', 'E': the colour camera's of that kind), on the UI
    // thread; empty when the target has none.
    std::vector<const SessionFacts*> SessionsOf(HandOffsPanel& handOffs, const std::vector<SessionFacts>& facts,
                                                char letter) const {
        const auto sources = handOffs.WorkflowSourcesOf(facts, Asked.Target, Asked.PanelTargets);
        if (!sources) {
            return {};
        }
        if (letter == 'C') return sources->Broadband;
        if (letter == 'D') return sources->HaOiii;
        if (letter == 'E') return sources->SiiOiii;
        const SessionFilters filters = handOffs.Filters();
        std::vector<const SessionFacts*> found;
        for (const SessionFacts* session : sources->Sessions) {
            if (filters.RoleOf(*session) == letter) found.push_back(session);
        }
        return found;
    }

    // The letter's stack, found or made on the UI thread; fails with the user's message.
    Made Ensure(char letter, const StatusReceiver& status, const std::stop_token& stop) {
        auto answer = std::make_shared<std::promise<Outcome<Made>>>();
        std::future<Outcome<Made>> future = answer->get_future();
        Ui.Post([this, letter, status, stop, answer] {
            HandOffsPanel* handOffs = HandOffs.data();
            if (handOffs == nullptr) {
                answer->set_value(Outcome<Made>::Failed("The main window is closed."));
                return;
            }
            const std::vector<SessionFacts> facts = handOffs->SessionFactsOf();
            const std::vector<const SessionFacts*> sessions = SessionsOf(*handOffs, facts, letter);
            if (sessions.empty()) {
                answer->set_value(Outcome<Made>::Failed("The target has no " + std::string(1, letter) + " frames."));
                return;
            }
            const SessionFacts joined = JoinNights(sessions);
            auto owned = std::make_shared<std::vector<std::unique_ptr<SessionGroup>>>();
            SessionGroup* session = ColourRun::SessionOf(joined.Key, handOffs->ScannedSessions(), *owned);
            if (session == nullptr) {
                answer->set_value(Outcome<Made>::Failed("The frames are no longer in the list: scan again."));
                return;
            }
            std::optional<ChosenMasters> masters;
            if (Asked.Masters) {
                if (const auto chosen = Asked.Masters->find(letter); chosen != Asked.Masters->end()) {
                    masters = chosen->second;
                }
            }
            const std::string filter = joined.Filter.empty() ? joined.Label() : joined.Filter;
            handOffs->FilterStackMaker().Ensure(
                {.Session = session,
                 .Name = filter,
                 .NightCount = joined.NightCount,
                 .Letter = letter,
                 .Set = handOffs->WorkflowSetOf(joined),
                 .StackAgain = StackAgain,
                 .Report = [status](const QString& text) { if (status) status(text.toStdString()); },
                 .Token = stop,
                 .Masters = masters},
                [answer, owned, filter](Outcome<FilterStacks::Ensured> outcome) {
                    if (outcome.HasValue()) {
                        answer->set_value(Outcome<Made>::Of({.Path = outcome.Value().Entry.Path, .Filter = filter}));
                    } else if (outcome.IsCancelled()) {
                        answer->set_value(Outcome<Made>::Cancelled());
                    } else {
                        answer->set_value(Outcome<Made>::Failed(outcome.Error()));
                    }
                });
        });
        Outcome<Made> made = Await(future, stop);
        if (made.IsCancelled() || stop.stop_requested()) {
            throw Cancelled();
        }
        if (made.IsFailed()) {
            throw InvalidOperation(made.Error());
        }
        return made.Value();
    }

    WorkflowInputs::LinePair DualBand(char letter, const StatusReceiver& status, const std::stop_token& stop) {
        const Made made = Ensure(letter, status, stop);
        const FitsImage stack = FitsReader::Read(made.Path);
        if (stack.Planes.size() != 3) {
            throw InvalidOperation("The dual-band stack came out in black and white: it needs the colour camera's raw "
                                   "frames.");
        }
        const std::string line = letter == 'E' ? "SII" : "Ha";
        const std::span<const float> planes[] = {stack.Planes[0], stack.Planes[1], stack.Planes[2]};
        DualBandPlanes split = DualBandExtract::Split(planes, stack.Width, stack.Height, line, Culture);
        return {WorkPicture::Of(made.Filter + " \u00b7 " + line, {std::move(split.Line)}, stack.Width, stack.Height, false),
                WorkPicture::Of(made.Filter + " \u00b7 OIII", {std::move(split.Oiii)}, stack.Width, stack.Height, false)};
    }

    WorkflowInputs::Picture Colour(const ColourInputOptions& options, const StatusReceiver& status,
                                   const std::stop_token& stop) {
        const std::string name = Palettes::Name(options.Palette);
        auto answer = std::make_shared<std::promise<Outcome<std::string>>>();
        std::future<Outcome<std::string>> future = answer->get_future();
        auto last = std::make_shared<std::string>();
        auto lastLock = std::make_shared<std::mutex>();
        Ui.Post([this, options, status, stop, answer, last, lastLock, name] {
            HandOffsPanel* handOffs = HandOffs.data();
            if (handOffs == nullptr) {
                answer->set_value(Outcome<std::string>::Failed("The main window is closed."));
                return;
            }
            const std::vector<SessionFacts> facts = handOffs->SessionFactsOf();
            const auto sources = handOffs->WorkflowSourcesOf(facts, Asked.Target, Asked.PanelTargets);
            std::optional<ColourPictureOption> chosen;
            if (sources) {
                for (const ColourPictureOption& option : ColourOptions::For(sources->Sessions, handOffs->Filters())) {
                    if (option.Palette == options.Palette && !option.AllFrames) {
                        chosen = option;
                        break;
                    }
                }
            }
            if (!chosen) {
                answer->set_value(Outcome<std::string>::Failed("The target has not the filters for " + name + "."));
                return;
            }
            chosen->MatchRgbSnr = options.MatchRgbSnr;
            std::map<char, int> frameSets;
            // The masters chosen for a filter's letter go to the role its frames take in the picture.
            std::map<char, ChosenMasters> masters;
            const SessionFilters filters = handOffs->Filters();
            for (const char role : Palettes::Roles(chosen->Palette)) {
                if (const auto session = chosen->Sessions->find(role); session != chosen->Sessions->end()) {
                    frameSets[role] = handOffs->WorkflowSetOf(session->second);
                    const std::optional<char> letter = filters.RoleOf(session->second);
                    if (Asked.Masters && letter) {
                        if (const auto fixed = Asked.Masters->find(*letter); fixed != Asked.Masters->end()) {
                            masters[role] = fixed->second;
                        }
                    }
                }
            }
            if (status) status("Making the " + name + " picture\u2026");
            const bool started = handOffs->BuildColourPicture(
                {.Option = *chosen,
                 .Show = false,
                 .Rebuild = *StackAgain,
                 .FrameSets = frameSets,
                 .Masters = masters,
                 .Progress =
                     [status, last, lastLock](const QString& text) {
                         {
                             const std::lock_guard lock(*lastLock);
                             *last = text.toStdString();
                         }
                         if (status) status(text.toStdString());
                     },
                 .Token = stop,
                 .Finished =
                     [answer](const std::optional<std::string>& stored) {
                         answer->set_value(stored ? Outcome<std::string>::Of(*stored)
                                                  : Outcome<std::string>::Failed(""));
                     }});
            if (!started) {
                answer->set_value(Outcome<std::string>::Failed("The main window is busy: try again when it has finished."));
            }
        });
        Outcome<std::string> made = Await(future, stop);
        if (made.IsCancelled() || stop.stop_requested()) {
            throw Cancelled();
        }
        if (made.IsFailed()) {
            std::string message = made.Error();
            if (message.empty()) {
                const std::lock_guard lock(*lastLock);
                message = last->empty() ? "The " + name + " picture could not be made." : *last;
            }
            throw InvalidOperation(message);
        }
        BalancedPlanes planes = EditorPlanes::BalancedStackPlanes(made.Value());
        return WorkPicture::Of(name + " picture", std::move(planes.Planes), planes.Width, planes.Height, false);
    }
};

OnDemandInputs::OnDemandInputs(HandOffsPanel& handOffs, UiDispatcher& ui, const NumberCulture& culture, Setup setup)
    : m_state(std::make_shared<State>(State{.HandOffs = &handOffs,
                                            .Ui = ui,
                                            .Culture = culture,
                                            .Asked = std::move(setup),
                                            .StackAgain = std::make_shared<std::set<char>>()})) {
    if (m_state->Asked.StackAgain) {
        // Every letter a stack can be asked under is made anew once in this window.
        *m_state->StackAgain = {'L', 'R', 'G', 'B', 'H', 'O', 'S', 'C', 'D', 'E'};
    }
}

WorkflowInputs OnDemandInputs::Inputs(bool camera, bool dualBand, bool dualBandSii) const {
    WorkflowInputs inputs;
    const std::shared_ptr<State> state = m_state;
    inputs.ColourPicture = [state](const ColourInputOptions& options, const StatusReceiver& status,
                                   std::stop_token stop) { return state->Colour(options, status, stop); };
    inputs.Stack = [state](char role, const StatusReceiver& status, std::stop_token stop) {
        const State::Made made = state->Ensure(role, status, stop);
        BalancedPlanes planes = EditorPlanes::BalancedStackPlanes(made.Path);
        return WorkPicture::Of(made.Filter + " stack", std::move(planes.Planes), planes.Width, planes.Height, false);
    };
    if (camera) {
        inputs.CameraStack = [state](const StatusReceiver& status, std::stop_token stop) {
            const State::Made made = state->Ensure('C', status, stop);
            BalancedPlanes planes = EditorPlanes::BalancedStackPlanes(made.Path);
            if (planes.Planes.size() != 3) {
                throw InvalidOperation("The color camera's stack came out in black and white.");
            }
            return WorkPicture::Of("Color camera stack", std::move(planes.Planes), planes.Width, planes.Height, false);
        };
    }
    if (dualBand) {
        inputs.DualBand = [state](const StatusReceiver& status, std::stop_token stop) {
            return state->DualBand('D', status, stop);
        };
    }
    if (dualBandSii) {
        inputs.DualBandSii = [state](const StatusReceiver& status, std::stop_token stop) {
            return state->DualBand('E', status, stop);
        };
    }
    return inputs;
}

} // namespace halvorn::app
