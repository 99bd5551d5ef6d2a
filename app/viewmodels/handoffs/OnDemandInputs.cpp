/*
 * Makes the pictures a workflow window asks for at the moment it asks: filter stacks, dual-band
 * line pairs, colour pictures and mosaics. The functions handed out by Inputs run on a worker;
 * each posts its request to the UI thread, where the sessions and the stack makers live, and
 * blocks on a future until the answer comes or a stop is requested. They must therefore not be
 * called on the UI thread, which would wait for itself. Files are read, split and stitched on the
 * worker afterwards. All functions of one window share a State, which also remembers what is still
 * to be stacked anew.
 */
#include "viewmodels/handoffs/OnDemandInputs.h"

#include "catalog/MosaicBaseName.h"
#include "colour/ColourPalette.h"
#include "colour/DualBandExtract.h"
#include "common/OperationErrors.h"
#include "pictures/FitsReader.h"
#include "viewmodels/common/ViewModelServices.h"
#include "viewmodels/handoffs/ColourRun.h"
#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "workflow/ColourOptions.h"
#include "workflow/EditorPlanes.h"
#include "workflow/MosaicLayoutCache.h"
#include "workflow/PanelMosaic.h"

#include <chrono>
#include <future>
#include <utility>
#include <stdexcept>

namespace halvorn::app {
namespace {

// How long a stop request can go unnoticed while waiting: about a tenth of a second.
constexpr auto WaitStep = std::chrono::milliseconds(100);

// Waits for the UI thread's answer; a stop request ends the wait at once (the stack itself stops on its token).
template <typename T> T Await(std::future<T>& answer, const std::stop_token& stop) {
    // Readiness is tested before the stop, so an answer that is already there is returned even
    // after a stop; the callers check the token once more.
    while (answer.wait_for(WaitStep) != std::future_status::ready) {
        if (stop.stop_requested()) {
            throw Cancelled();
        }
    }
    return answer.get();
}

} // namespace

// What the functions of one window share. It is held by shared_ptr, both by those functions and by
// each queued post, and so outlives the OnDemandInputs object for as long as either is left. The
// sessions and both "again" sets are used in the posted parts; the workers see copies and results.
struct OnDemandInputs::State {
    // Null once the panel is destroyed. Each post looks at it first and answers "The main window
    // is closed."
    QPointer<HandOffsPanel> HandOffs;
    // Held by reference, like the culture below: both must outlive the last function handed out.
    UiDispatcher& Ui;
    const NumberCulture& Culture;
    // Read by the posts but not changed after construction.
    Setup Asked;
    // Letters stacked anew the first time they are asked for; guarded, as the UI thread takes them out.
    std::shared_ptr<std::set<char>> StackAgain;
    // The workflow stack keys of the panels to stack anew; read and written on the UI thread only.
    std::shared_ptr<std::set<std::string>> PanelKeysAgain = std::make_shared<std::set<std::string>>();
    // The canvases of this window's mosaics.
    MosaicLayoutCache Layouts{};
    // Held by every post to the UI thread: a stop ends the runner's wait at once, and the window may then drop the
    // inputs while a post is still queued.
    std::weak_ptr<State> Self{};

    // The file of a finished stack and the filter name that titles its picture.
    struct Made {
        std::string Path{};
        std::string Filter{};
    };

    // The sessions of a letter among the target's ('C', 'D', 'E': the colour camera's of that kind), on the UI
    // thread; empty when the target has none.
    std::vector<const SessionFacts*> SessionsOf(HandOffsPanel& handOffs, const std::vector<SessionFacts>& facts,
                                                char letter) const {
        // The pointers returned lead into `facts`, so the caller keeps that vector until it has
        // joined or read them.
        const auto sources = handOffs.WorkflowSourcesOf(facts, Asked.Target, Asked.PanelTargets);
        if (!sources) {
            return {};
        }
        // The camera's groups come ready sorted from the sources; the filter letters below are
        // picked by each session's role.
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

    // What one stack request hands the filter stacks, worked out on the UI thread from the sessions as they are.
    struct StackAsk {
        // Names the session by key instead of by pointer, since the facts it was worked out from
        // are gone when the stack is asked for.
        std::string SessionKey{};
        std::string Filter{};
        int NightCount = 1;
        // 0 or 1, as WorkflowSetOf gives it.
        int Set = 0;
        // Set for mosaic panels alone; a plain stack leaves it at 0.
        int Cap = 0;
        // Null when a mosaic panel is not to be stacked again. A plain stack passes the window's
        // shared set.
        std::shared_ptr<std::set<char>> StackAgain{};
        // Told on the UI thread that the stack was made anew (not found stored).
        std::function<void()> Made{};
    };

    // Runs `work` on the UI thread and waits for its answer with the run's token; fails with the user's message.
    template <typename T>
    T OnUi(std::function<Outcome<T>(HandOffsPanel&)> work, const std::stop_token& stop) {
        // Shared, because after a stop the waiting side leaves and drops its future while the post
        // may still run; the promise must then still be there to be set.
        auto answer = std::make_shared<std::promise<Outcome<T>>>();
        std::future<Outcome<T>> future = answer->get_future();
        // `self` is not read: it keeps the State behind `this` alive until the post has run.
        Ui.Post([this, self = Self.lock(), work = std::move(work), answer] {
            HandOffsPanel* handOffs = HandOffs.data();
            answer->set_value(handOffs == nullptr ? Outcome<T>::Failed("The main window is closed.") : work(*handOffs));
        });
        // The work has returned a plain Outcome; turning it into an exception happens here, on the
        // waiting thread.
        return Settled(Await(future, stop), stop);
    }

    // A stop wins over a finished result and over a failure alike, so a run the user ended never
    // shows an error message.
    template <typename T> static T Settled(Outcome<T> outcome, const std::stop_token& stop) {
        if (outcome.IsCancelled() || stop.stop_requested()) {
            throw Cancelled();
        }
        if (outcome.IsFailed()) {
            throw InvalidOperation(outcome.Error());
        }
        return std::move(outcome.Value());
    }

    // A stack of the letter, found or made on the UI thread as `ask` describes it there.
    Made EnsureStack(char letter, std::function<Outcome<StackAsk>(HandOffsPanel&)> ask, const StatusReceiver& status,
                     const std::stop_token& stop) {
        // Works as OnUi does, except that the answer is not set when the post returns but later,
        // by the completion given to Ensure. Each way out of the post before that has to set the
        // answer itself, or the worker would wait until it is stopped.
        auto answer = std::make_shared<std::promise<Outcome<Made>>>();
        std::future<Outcome<Made>> future = answer->get_future();
        Ui.Post([this, self = Self.lock(), letter, ask = std::move(ask), status, stop, answer] {
            HandOffsPanel* handOffs = HandOffs.data();
            if (handOffs == nullptr) {
                answer->set_value(Outcome<Made>::Failed("The main window is closed."));
                return;
            }
            // Asked here, within the post, so that the key and the session looked up next come
            // from the same state of the list.
            Outcome<StackAsk> asked = ask(*handOffs);
            if (!asked.HasValue()) {
                answer->set_value(asked.IsCancelled() ? Outcome<Made>::Cancelled() : Outcome<Made>::Failed(asked.Error()));
                return;
            }
            const StackAsk& stack = asked.Value();
            // Holds sessions that SessionOf has to make because the list has none under that key.
            // `session` may point into it, so the completion below captures it too and keeps it
            // alive until the stack is done.
            auto owned = std::make_shared<std::vector<std::unique_ptr<SessionGroup>>>();
            SessionGroup* session = ColourRun::SessionOf(stack.SessionKey, handOffs->ScannedSessions(), *owned);
            // The sessions may have changed since the key was taken, for example between a
            // mosaic's plan and the stack of its last panel.
            if (session == nullptr) {
                answer->set_value(Outcome<Made>::Failed("The frames are no longer in the list: scan again."));
                return;
            }
            // Stays empty when no masters were chosen for this letter, which is not the same as a
            // chosen set without masters.
            std::optional<ChosenMasters> masters;
            if (Asked.Masters) {
                if (const auto chosen = Asked.Masters->find(letter); chosen != Asked.Masters->end()) {
                    masters = chosen->second;
                }
            }
            // The status receiver is called from here while the stack is made, and it may be
            // empty, so it is tested before each call.
            handOffs->FilterStackMaker().Ensure(
                {.Session = session,
                 .Name = stack.Filter,
                 .NightCount = stack.NightCount,
                 .Letter = letter,
                 .Set = stack.Set,
                 .Cap = stack.Cap,
                 .StackAgain = stack.StackAgain,
                 .Report = [status](const QString& text) { if (status) status(text.toStdString()); },
                 .Token = stop,
                 .Masters = masters},
                [answer, owned, filter = stack.Filter, made = stack.Made](Outcome<FilterStacks::Ensured> outcome) {
                    if (outcome.HasValue()) {
                        // Told before the answer is set: when the worker wakes, the panel's key is
                        // already off the list of stacks to make anew. A stack that was found
                        // stored does not count as made.
                        if (outcome.Value().Made && made) {
                            made();
                        }
                        answer->set_value(Outcome<Made>::Of({.Path = outcome.Value().Entry.Path, .Filter = filter}));
                    } else if (outcome.IsCancelled()) {
                        answer->set_value(Outcome<Made>::Cancelled());
                    } else {
                        answer->set_value(Outcome<Made>::Failed(outcome.Error()));
                    }
                });
        });
        return Settled(Await(future, stop), stop);
    }

    // The letter's stack over the target's sessions of it, all nights joined.
    Made Ensure(char letter, const StatusReceiver& status, const std::stop_token& stop) {
        return EnsureStack(
            letter,
            [this, letter](HandOffsPanel& handOffs) {
                // The facts live only within this function. What leaves it is a StackAsk of plain
                // values, so no pointer into them escapes.
                const std::vector<SessionFacts> facts = handOffs.SessionFactsOf();
                const std::vector<const SessionFacts*> sessions = SessionsOf(handOffs, facts, letter);
                if (sessions.empty()) {
                    return Outcome<StackAsk>::Failed("The target has no " + std::string(1, letter) + " frames.");
                }
                // All nights of the letter become one session. Its own filter name titles the
                // stack, or its label if that name is empty.
                const SessionFacts joined = JoinNights(sessions);
                return Outcome<StackAsk>::Of({.SessionKey = joined.Key,
                                              .Filter = joined.Filter.empty() ? joined.Label() : joined.Filter,
                                              .NightCount = joined.NightCount,
                                              .Set = handOffs.WorkflowSetOf(joined),
                                              .StackAgain = StackAgain});
            },
            status, stop);
    }

    // One panel of a letter's mosaic as the UI thread found it.
    struct PanelPlan {
        // The part that is passed on to the stitcher; the fields after it are needed only to ask
        // for the panel's stack.
        PanelMosaic::Panel Panel{};
        std::string SessionKey{};
        // Tells which stack to make anew, while SessionKey is what finds the frames.
        std::string StackKey{};
        int NightCount = 1;
        int Set = 0;
    };
    struct MosaicPlan {
        std::string Target{};
        std::vector<PanelPlan> Panels{};
        // One cap for all panels of the letter, so none goes deeper than the others when
        // equalising is asked for.
        int Cap = 0;
    };

    // The panels of the letter in order, each with its sessions of the letter joined over their nights, and the cap
    // that matches their depths when asked to.
    MosaicPlan PlanMosaic(HandOffsPanel& handOffs, char letter, bool equalise) const {
        const std::vector<SessionFacts> facts = handOffs.SessionFactsOf();
        const auto sources = handOffs.WorkflowSourcesOf(facts, Asked.Target, Asked.PanelTargets);
        MosaicPlan plan{.Target = sources ? sources->Target : Asked.Target};
        // Without sources the plan carries the target's name and no panels.
        if (!sources) {
            return plan;
        }
        const SessionFilters filters = handOffs.Filters();
        std::vector<int> counts;
        for (const SiblingPanel& sibling : sources->Panels) {
            std::vector<const SessionFacts*> sessions;
            int usable = 0;
            for (const SessionFacts* session : sibling.Sessions) {
                if (filters.RoleOf(*session) == letter) {
                    sessions.push_back(session);
                    usable += SessionFilters::UsableFrames(*session);
                }
            }
            // A panel needs two usable frames to take part. One with fewer is still planned,
            // marked as having no frames and labelled with the bare letter.
            PanelPlan panel{.Panel = {.Name = sibling.Name, .FilterLabel = std::string(1, letter), .HasFrames = usable >= 2}};
            if (panel.Panel.HasFrames) {
                const SessionFacts joined = JoinNights(sessions);
                // Trims blanks and tabs from the filter name: " Ha " has its first letter at 1 and
                // its last at 2, so 2 characters are taken, "Ha". A blank name leaves the letter
                // as label.
                const std::size_t first = joined.Filter.find_first_not_of(" \t");
                if (first != std::string::npos) {
                    panel.Panel.FilterLabel = joined.Filter.substr(first, joined.Filter.find_last_not_of(" \t") - first + 1);
                }
                panel.SessionKey = joined.Key;
                panel.StackKey = handOffs.WorkflowStackKey(sessions);
                panel.NightCount = joined.NightCount;
                panel.Set = handOffs.WorkflowSetOf(joined);
                // Counts the frames the panel's set would really choose, not the usable ones,
                // because those are what the stack will hold. A panel whose session cannot be
                // found adds no count.
                if (equalise) {
                    std::vector<std::unique_ptr<SessionGroup>> owned;
                    if (const SessionGroup* group = ColourRun::SessionOf(joined.Key, handOffs.ScannedSessions(), owned)) {
                        counts.push_back(
                            static_cast<int>(StackFrameSets::FramesByVerdict(*group, panel.Set).Chosen.size()));
                    }
                }
            }
            // Added even without frames: the stitcher asks for stacks by index, and the plan and
            // the request must have the same panels in the same order.
            plan.Panels.push_back(std::move(panel));
        }
        // When equalising was not asked for, the counts are empty here.
        plan.Cap = PanelMosaic::EqualisedCap(counts);
        return plan;
    }

    WorkflowInputs::Picture Mosaic(char letter, const MosaicOptions& options, const OutsideTools* tools,
                                   const ProgressReceiver& progress, const StatusReceiver& status,
                                   const std::stop_token& stop) {
        // The panels are settled once, in a single post, before any of them is stacked; all stacks
        // of this mosaic then follow one plan.
        const MosaicPlan plan = OnUi<MosaicPlan>(
            [this, letter, equalise = options.EqualizePanelFrameCounts](HandOffsPanel& handOffs) {
                return Outcome<MosaicPlan>::Of(PlanMosaic(handOffs, letter, equalise));
            },
            stop);
        PanelMosaic::Request request{.Letter = letter, .Options = options};
        for (const PanelPlan& panel : plan.Panels) {
            request.Panels.push_back(panel.Panel);
        }
        // Called by the stitcher for a panel by its index. Capturing the plan by reference is
        // enough, since the stitcher has returned before the plan goes out of scope. Each call
        // posts and waits on its own, with the token it was handed.
        request.Stack = [this, &plan, letter](std::size_t index, const StatusReceiver& report, std::stop_token token) {
            // Copied: the UI thread may still hold the ask when a stop has ended this request.
            const PanelPlan panel = plan.Panels.at(index);
            return std::filesystem::path(
                EnsureStack(
                    letter,
                    [this, panel, letter, cap = plan.Cap](HandOffsPanel&) {
                        // Once its new stack is made, a panel is stacked again no more in this window: a feather
                        // change stitches again, it does not stack every panel again.
                        auto again = PanelKeysAgain->contains(panel.StackKey)
                                         ? std::make_shared<std::set<char>>(std::set<char>{letter})
                                         : nullptr;
                        // Each ask gets a set of its own with just this letter, so taking the
                        // letter out for one panel leaves the others to be stacked too. The Made
                        // callback holds the shared key set and not the State, and it runs on the
                        // UI thread, where the keys belong.
                        return Outcome<StackAsk>::Of(
                            {.SessionKey = panel.SessionKey,
                             .Filter = panel.Panel.FilterLabel,
                             .NightCount = panel.NightCount,
                             .Set = panel.Set,
                             .Cap = cap,
                             .StackAgain = std::move(again),
                             .Made = [keys = PanelKeysAgain, key = panel.StackKey] { keys->erase(key); }});
                    },
                    report, token)
                    .Path);
        };
        // Runs on the worker. The layouts are kept in the State, so later mosaics of this window,
        // such as one with another feather, can use them again.
        MosaicResult result = PanelMosaic::Stitch(
            request, {.Culture = Culture, .Layouts = Layouts, .Tools = tools}, progress, status, stop);
        // Made from the planes while `result` still has them; the next statement moves the whole
        // result into the picture.
        auto picture = WorkPicture::Of(BaseMosaicTargetName(plan.Target) + " \u00b7 " + std::string(1, letter) + " mosaic",
                                       result.Planes, result.Width, result.Height, false);
        picture->KeepMosaic(std::make_shared<const MosaicResult>(std::move(result)));
        return picture;
    }

    // Splits the colour camera's stack into its two lines, as a pair of pictures: 'E' gives SII
    // and OIII, 'D' gives Ha and OIII.
    WorkflowInputs::LinePair DualBand(char letter, const StatusReceiver& status, const std::stop_token& stop) {
        const Made made = Ensure(letter, status, stop);
        // Read as it was stored, not through BalancedStackPlanes as the other stacks are: the
        // split needs the channels in the proportions the camera recorded.
        const FitsImage stack = FitsReader::Read(made.Path);
        // The three spans below index the planes directly, so the count has to be settled first.
        if (stack.Planes.size() != 3) {
            throw InvalidOperation("The dual-band stack came out in black and white: it needs the colour camera's raw "
                                   "frames.");
        }
        const std::string line = letter == 'E' ? "SII" : "Ha";
        // Views into `stack`, which must stay alive and unchanged until the split is done.
        const std::span<const float> planes[] = {stack.Planes[0], stack.Planes[1], stack.Planes[2]};
        DualBandPlanes split = DualBandExtract::Split(planes, stack.Width, stack.Height, line, Culture);
        return {WorkPicture::Of(made.Filter + " \u00b7 " + line, {std::move(split.Line)}, stack.Width, stack.Height, false),
                WorkPicture::Of(made.Filter + " \u00b7 OIII", {std::move(split.Oiii)}, stack.Width, stack.Height, false)};
    }

    // Has the main window build a colour picture without showing it, then reads the file back. The
    // answer can come from two places, the start itself or the end of the run, hence the guard
    // around the promise.
    WorkflowInputs::Picture Colour(const ColourInputOptions& options, const StatusReceiver& status,
                                   const std::stop_token& stop) {
        const std::string name = Palettes::Name(options.Palette);
        auto answer = std::make_shared<std::promise<Outcome<std::string>>>();
        std::future<Outcome<std::string>> future = answer->get_future();
        Ui.Post([this, self = Self.lock(), options, status, stop, answer, name] {
            // A run that refuses at its planning has told its end before BuildColourPicture returns: the answer is
            // given once, by whichever comes first (both on the UI thread).
            const auto settle = [answer, settled = std::make_shared<bool>(false)](Outcome<std::string> outcome) {
                // The exchange returns the old flag: false for the first caller, who sets the
                // answer, and true for later ones, who are ignored. Setting a promise twice would
                // throw.
                if (!std::exchange(*settled, true)) {
                    answer->set_value(std::move(outcome));
                }
            };
            HandOffsPanel* handOffs = HandOffs.data();
            if (handOffs == nullptr) {
                settle(Outcome<std::string>::Failed("The main window is closed."));
                return;
            }
            const std::vector<SessionFacts> facts = handOffs->SessionFactsOf();
            const auto sources = handOffs->WorkflowSourcesOf(facts, Asked.Target, Asked.PanelTargets);
            std::optional<ColourPictureOption> chosen;
            if (sources) {
                // Looks for the palette asked for among the options the target has now, leaving
                // out the all-frames variants; the set for each filter is given by frameSets
                // instead.
                for (const ColourPictureOption& option : ColourOptions::For(sources->Sessions, handOffs->Filters())) {
                    if (option.Palette == options.Palette && !option.AllFrames) {
                        chosen = option;
                        break;
                    }
                }
            }
            if (!chosen) {
                settle(Outcome<std::string>::Failed("The target has not the filters for " + name + "."));
                return;
            }
            // Set on the copy, as the option itself carries no wish of this window.
            chosen->MatchRgbSnr = options.MatchRgbSnr;
            std::map<char, int> frameSets;
            // The masters chosen for a filter's letter go to the role its frames take in the picture.
            std::map<char, ChosenMasters> masters;
            const SessionFilters filters = handOffs->Filters();
            // A role in the picture and the letter of the frames that fill it can differ. If the R
            // role is filled by a session whose filter letter is S, the masters chosen under S are
            // entered under R. The frame set needs no such step, as it is remembered by session.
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
            // Nothing is shown in the main window, and the letters still to be stacked anew go
            // along as Rebuild. Progress and the end of the run come back through the status
            // receiver and `settle`.
            const bool started = handOffs->BuildColourPicture(
                {.Option = *chosen,
                 .Show = false,
                 .Rebuild = *StackAgain,
                 .FrameSets = frameSets,
                 .Masters = masters,
                 .Progress =
                     [status](const QString& text) {
                         if (status) status(text.toStdString());
                     },
                 .Token = stop,
                 .Finished = settle});
            // If the run refused and already told why through Finished, this message is dropped by
            // `settle` and the first reason stands.
            if (!started) {
                settle(Outcome<std::string>::Failed("The main window is busy: try again when it has finished."));
            }
        });
        Outcome<std::string> made = Await(future, stop);
        // The same order as in Settled: a stop first, then a failure with its message.
        if (made.IsCancelled() || stop.stop_requested()) {
            throw Cancelled();
        }
        if (made.IsFailed()) {
            throw InvalidOperation(made.Error());
        }
        // Read on the worker, so that a large file does not hold up the UI thread.
        BalancedPlanes planes = EditorPlanes::BalancedStackPlanes(made.Value());
        return WorkPicture::Of(name + " picture", std::move(planes.Planes), planes.Width, planes.Height, false);
    }
};

// Reads the sessions directly and not through a post, so it belongs on the UI thread. When
// stacking again was asked for, it notes what is to be made anew: the letters for plain stacks,
// and the stack keys for the panels of a mosaic.
OnDemandInputs::OnDemandInputs(HandOffsPanel& handOffs, UiDispatcher& ui, const NumberCulture& culture, Setup setup)
    : m_state(new State{.HandOffs = &handOffs,
                        .Ui = ui,
                        .Culture = culture,
                        .Asked = std::move(setup),
                        .StackAgain = std::make_shared<std::set<char>>()}) {
    // Can only be set once the shared_ptr owns the State. It is weak because a strong one would
    // make the State hold itself and never be freed.
    m_state->Self = m_state;
    // With both sets left empty, no stack is asked for anew.
    if (!m_state->Asked.StackAgain) {
        return;
    }
    // Every letter a stack can be asked under is made anew once in this window.
    *m_state->StackAgain = {'L', 'R', 'G', 'B', 'H', 'O', 'S', 'C', 'D', 'E'};
    // And every panel's stack of each of its filters.
    const std::vector<SessionFacts> facts = handOffs.SessionFactsOf();
    const auto sources = handOffs.WorkflowSourcesOf(facts, m_state->Asked.Target, m_state->Asked.PanelTargets);
    // Below two panels Inputs offers no mosaic, so there are no panel stacks to mark.
    if (!sources || sources->Panels.size() < 2) {
        return;
    }
    const SessionFilters filters = handOffs.Filters();
    for (const SiblingPanel& panel : sources->Panels) {
        // The sessions are grouped in the order the panel lists them, as PlanMosaic does it. Both
        // must build the key from the same sessions in the same order, or a marked panel would not
        // be recognised when its stack is asked for.
        std::map<char, std::vector<const SessionFacts*>> byRole;
        for (const SessionFacts* session : panel.Sessions) {
            // A session whose filter has no role can belong to no panel stack and is left out.
            if (const std::optional<char> role = filters.RoleOf(*session)) {
                byRole[*role].push_back(session);
            }
        }
        for (const auto& [role, sessions] : byRole) {
            m_state->PanelKeysAgain->insert(handOffs.WorkflowStackKey(sessions));
        }
    }
}

// Hands out the functions a workflow calls for its pictures. Each captures the State and not this
// object, so they go on working after it is gone. A function the target has no frames for is left
// empty, according to the flags and the panel count the caller passes.
WorkflowInputs OnDemandInputs::Inputs(bool camera, bool dualBand, bool dualBandSii, std::size_t panelCount,
                                      const OutsideTools* tools) const {
    WorkflowInputs inputs;
    // A local copy of the shared_ptr, so the lambdas capture it by value and not `this`.
    const std::shared_ptr<State> state = m_state;
    inputs.ColourPicture = [state](const ColourInputOptions& options, const StatusReceiver& status,
                                   std::stop_token stop) { return state->Colour(options, status, stop); };
    inputs.Stack = [state](char role, const StatusReceiver& status, std::stop_token stop) {
        // The wait for the stack comes first; reading and balancing its planes then happen on the
        // calling worker.
        const State::Made made = state->Ensure(role, status, stop);
        BalancedPlanes planes = EditorPlanes::BalancedStackPlanes(made.Path);
        return WorkPicture::Of(made.Filter + " stack", std::move(planes.Planes), planes.Width, planes.Height, false);
    };
    if (camera) {
        inputs.CameraStack = [state](const StatusReceiver& status, std::stop_token stop) {
            const State::Made made = state->Ensure('C', status, stop);
            BalancedPlanes planes = EditorPlanes::BalancedStackPlanes(made.Path);
            // A stack of raw colour frames has three planes; with any other number the workflow is
            // refused here, before it treats them as red, green and blue.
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
    inputs.PanelCount = static_cast<std::int32_t>(panelCount);
    // `tools` is captured as a bare pointer and has to outlive the function. It may be null as far
    // as this code goes, being passed on unread.
    if (panelCount >= 2) {
        inputs.MosaicFilter = [state, tools](char role, const MosaicOptions& options, const ProgressReceiver& progress,
                                             const StatusReceiver& status, std::stop_token stop) {
            return state->Mosaic(role, options, tools, progress, status, stop);
        };
    }
    return inputs;
}

} // namespace halvorn::app
