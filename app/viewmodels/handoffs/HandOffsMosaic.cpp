/*
 * Builds the list of pictures a mosaic can be stitched from: for each scanned target its colour
 * camera stack, its colour pictures and its single filters, then other stored stacks of the same
 * targets. Each choice carries a ResolvePath function that gives the file when the user stitches,
 * making it first where needed through FilterStacks or BuildColour. Those functions outlive the
 * call, so they hold keys and names and look the sessions up again. Ids are compared without case
 * to keep a choice from appearing twice.
 */
#include "viewmodels/handoffs/HandOffsPanel.h"

#include "common/AsciiCase.h"
#include "measure/FrameResult.h"
#include "stores/ScanDatabaseError.h"
#include "viewmodels/handoffs/RepresentativeFootprint.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/StackEntries.h"
#include "workflow/ColourOptions.h"
#include "workflow/ColourPictureFile.h"
#include "workflow/ExposureLabel.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

namespace halvorn::app {
namespace {

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    // A first character was found, so a last one exists too. For two spaces, "M 31" and one space,
    // first is 2 and last is 5, which gives a length of 4.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Counts over all the sessions together: two sessions with one usable frame each reach the 2 that
// a filter choice needs.
int UsableOf(const std::vector<const SessionFacts*>& sessions) {
    int usable = 0;
    for (const SessionFacts* session : sessions) {
        usable += SessionFilters::UsableFrames(*session);
    }
    return usable;
}

// Groups in order of first appearance by a name compared trimmed and ignoring case.
std::vector<std::vector<const SessionFacts*>> GroupBy(const std::vector<const SessionFacts*>& sessions,
                                                      std::string (*nameOf)(const SessionFacts&)) {
    // Each session is compared with the first of each group, which exists because a group is
    // created with a session in it. The pointers are passed on as they are, so the caller's
    // sessions must outlive the groups.
    std::vector<std::vector<const SessionFacts*>> groups;
    for (const SessionFacts* session : sessions) {
        const auto group = std::ranges::find_if(
            groups, [&](const auto& existing) { return SameName(nameOf(*existing.front()), nameOf(*session)); });
        if (group == groups.end()) {
            groups.push_back({session});
        } else {
            group->push_back(session);
        }
    }
    return groups;
}

std::string TargetOf(const SessionFacts& session) {
    return session.Target;
}

std::string FilterOf(const SessionFacts& session) {
    return session.Filter;
}

// Places a choice on the sky by its sessions' representative frame, before anything is stacked.
void PlaceBy(MosaicSourceChoice& choice, const std::vector<const SessionFacts*>& sessions) {
    // The whole preview comes from one footprint, so plate, size and sample path belong to the
    // same frame. Path and plate are moved out, and the footprint is not used afterwards.
    RepresentativeFootprint footprint = RepresentativeFootprint::Of(sessions);
    choice.PreviewPlate = std::move(footprint.Plate);
    choice.PreviewWidth = footprint.Width;
    choice.PreviewHeight = footprint.Height;
    choice.SampleFramePath = std::move(footprint.Path);
}

} // namespace

std::vector<MosaicSourceChoice> HandOffsPanel::MosaicSourceChoices() {
    StackStore* store = m_needs.Stacks ? m_needs.Stacks() : nullptr;
    if (store == nullptr) {
        return {};
    }
    // The groups below hold pointers into this vector, so it must stay unchanged until the
    // function ends.
    const std::vector<SessionFacts> facts = SessionFactsOf();
    std::vector<const SessionFacts*> usable;
    for (const SessionFacts& session : facts) {
        // A target without a usable frame gets no choices of its own. StoredStackChoices still
        // receives all the facts, so finished stacks of such a target can be offered.
        if (SessionFilters::UsableFrames(session) > 0) {
            usable.push_back(&session);
        }
    }
    auto targets = GroupBy(usable, TargetOf);
    // Sorted by the name as trimmed and in upper case, in line with the grouping; the stable sort
    // leaves groups that compare equal in scan order.
    std::ranges::stable_sort(targets, {}, [](const auto& group) { return ToAsciiUpper(Trimmed(group.front()->Target)); });
    const SessionFilters filters = Filters();
    std::vector<MosaicSourceChoice> choices;
    std::set<std::string> used;
    // Asking also registers the id: the first call for an id returns true, a second one false,
    // even when the two differ only in ASCII case.
    const auto isNew = [&](const std::string& id) { return used.insert(ToAsciiUpper(id)).second; };
    // The stored stack of a key, when its file is there.
    const auto storedPath = [&](const std::string& key) -> std::optional<std::string> {
        std::error_code error;
        if (const auto entry = store->Find(key); entry && std::filesystem::exists(entry->Path, error)) {
            return entry->Path;
        }
        return std::nullopt;
    };
    for (const auto& sessions : targets) {
        const std::string name = Trimmed(sessions.front()->Target).empty() ? "Target" : Trimmed(sessions.front()->Target);
        // One session's stack made on demand by its key, found again among the sessions when the user stitches.
        const auto stackChoice = [&](const std::vector<const SessionFacts*>& group, char letter, std::string id,
                                     std::string groupName, std::string title, int channels) {
            const SessionFacts joined = JoinNights(group);
            const std::string first = joined.Frames.empty() ? std::string() : joined.Frames.front()->Path;
            // No frame set suffix is added here, unlike in WorkflowStackKey: these choices stand
            // for the good frames, and ResolvePath asks for set 0 to match.
            const std::string key = StackEntries::StackKey(joined.Key, first);
            id += key;
            // The id is taken even when the group is dropped below for too few frames, so a later
            // group with the same key is not tried again.
            if (!isNew(id)) {
                return;
            }
            // Only measured light frames without an error and with a good verdict count, and no
            // more than StackCap allows for the nights. If that limit were 30, 45 good frames
            // would be shown as 30. Below 2 there is nothing to combine, so the group gets no
            // choice.
            int good = 0;
            for (const FrameResult* frame : joined.Frames) {
                good += frame->IsLightFrame() && !frame->Error && frame->Measured && frame->Verdict == "good" ? 1 : 0;
            }
            good = std::min(good, StackFrameSets::StackCap(joined.NightCount));
            if (good < 2) {
                return;
            }
            const auto path = storedPath(key);
            MosaicSourceChoice choice{
                .Id = id,
                .Group = std::move(groupName),
                .Title = std::move(title),
                .Subtitle = std::to_string(good) + " good frames" +
                            (joined.IsAllNights || joined.NightCount > 1
                                 ? " (" + std::to_string(joined.NightCount) + " nights)"
                                 : std::string()),
                .Badge = path ? "Stacked" : "Will stack",
                .IsReady = path.has_value(),
                .ExistingPath = path,
                .TargetName = name,
                .GoodFramesByRole = {{letter, good}},
                .PreviewChannels = channels};
            PlaceBy(choice, group);
            // The QPointer turns null when the panel is destroyed, so it is tested before anything
            // is reached through `this`. The session is kept as a key and not as a pointer, since
            // a new scan may replace the sessions before the user stitches.
            choice.ResolvePath = [this, panel = QPointer<HandOffsPanel>(this), key = joined.Key, letter,
                                  filter = joined.Filter.empty() ? joined.Label() : joined.Filter,
                                  nights = joined.NightCount](MosaicSourceChoice::Resolve ask,
                                                              std::function<void(Outcome<std::string>)> done) {
                if (!panel) {
                    done(Outcome<std::string>::Failed("The main window is closed."));
                    return;
                }
                // For an all-nights key SessionOf builds a joined session that lives in `owned`;
                // for other keys the vector may stay empty.
                std::vector<std::unique_ptr<SessionGroup>> owned;
                SessionGroup* session = ColourRun::SessionOf(key, m_needs.Sessions(), owned);
                if (session == nullptr) {
                    done(Outcome<std::string>::Failed("The " + filter + " frames are no longer in the list: scan again."));
                    return;
                }
                const auto cap = ask.Caps.find(letter);
                // Ensure takes a plain pointer, so the end callback holds the joined session until
                // the stack is done. A shared pointer is needed because std::function must be
                // copyable and a vector of unique_ptr is not. Moving the vector does not move the
                // session itself, so `session` stays valid.
                auto keep = std::make_shared<std::vector<std::unique_ptr<SessionGroup>>>(std::move(owned));
                m_filterStacks->Ensure({.Session = session,
                                        .Name = filter,
                                        .NightCount = nights,
                                        .Letter = letter,
                                        .Set = 0,
                                        .Cap = cap != ask.Caps.end() ? cap->second : 0,
                                        .Report = ask.Report,
                                        .Token = ask.Token},
                                       [keep, done](Outcome<FilterStacks::Ensured> outcome) {
                                           if (outcome.HasValue()) {
                                               done(Outcome<std::string>::Of(outcome.Value().Entry.Path));
                                           } else if (outcome.IsCancelled()) {
                                               done(Outcome<std::string>::Cancelled());
                                           } else {
                                               done(Outcome<std::string>::Failed(outcome.Error()));
                                           }
                                       });
            };
            choices.push_back(std::move(choice));
        };

        const std::vector<const SessionFacts*> camera = filters.BroadbandCameraSessions(sessions);
        if (!camera.empty()) {
            // The letter C is the one under which a cap for this stack is looked up and its good
            // frames are listed.
            stackChoice(camera, 'C', "target-osc:", "Scanned Targets", name + " \u00b7 Color camera", 3);
        }
        for (const ColourPictureOption& option : ColourOptions::For(sessions, filters)) {
            const std::string key = ColourPictureFile::StoreKey(option.Target, option.Palette, option.AllFrames);
            if (!isNew("target-col:" + key)) {
                continue;
            }
            const auto path = storedPath(key);
            MosaicSourceChoice choice{.Id = "target-col:" + key,
                                      .Group = "Scanned Targets",
                                      .Title = name + " \u00b7 " + option.Name(),
                                      .Subtitle = option.Detail(),
                                      .Badge = path ? "Ready" : "Will stack & combine",
                                      .IsReady = path.has_value(),
                                      .ExistingPath = path,
                                      .TargetName = name,
                                      .PreviewChannels = 3};
            // These pointers lead into the option's own sessions, so they are used only within
            // this turn of the loop.
            std::vector<const SessionFacts*> optionSessions;
            for (const auto& [role, session] : *option.Sessions) {
                optionSessions.push_back(&session);
            }
            PlaceBy(choice, optionSessions);
            for (const char role : Palettes::Roles(option.Palette)) {
                int good = 0;
                for (const FrameResult* frame : option.Sessions->at(role).Frames) {
                    good += frame->Measured && frame->Verdict == "good" ? 1 : 0;
                }
                // Limited per role as a stack would be, because ResolvePath compares the caps with
                // these numbers.
                choice.GoodFramesByRole[role] =
                    std::min(good, StackFrameSets::StackCap(option.Sessions->at(role).NightCount));
            }
            choice.ResolvePath = [this, panel = QPointer<HandOffsPanel>(this), target = option.Target,
                                  palette = option.Palette, key, path = choice.ExistingPath,
                                  goods = choice.GoodFramesByRole](MosaicSourceChoice::Resolve ask,
                                                                   std::function<void(Outcome<std::string>)> done) {
                // A cap asks for a new picture only if it takes frames away from a role. With 30
                // good frames, a cap of 20 does, while 30, 0 or no entry do not, and the stored
                // picture can serve.
                const bool capped = std::ranges::any_of(goods, [&](const auto& role) {
                    const auto cap = ask.Caps.find(role.first);
                    return cap != ask.Caps.end() && cap->second > 0 && cap->second < role.second;
                });
                std::error_code error;
                // Tested before the panel, so a stored picture can still be given after the window
                // has closed. The file is checked again because it may have been deleted since the
                // list was made; in that case the picture is built anew.
                if (!capped && path && std::filesystem::exists(*path, error)) {
                    done(Outcome<std::string>::Of(*path));
                    return;
                }
                if (!panel || !m_needs.BuildColour) {
                    done(Outcome<std::string>::Failed("The main window is closed."));
                    return;
                }
                const std::string paletteName = Palettes::Name(palette);
                if (ask.Report) {
                    ask.Report(QString::fromStdString("Building " + paletteName + " picture for " + target + "\u2026"));
                }
                // The option is found again: the sessions may have been rebuilt since the list was made.
                const std::vector<SessionFacts> now = SessionFactsOf();
                // These pointers lead into `now`, not into the list's facts, which are gone by the
                // time this runs.
                std::vector<const SessionFacts*> ofTarget;
                for (const SessionFacts& session : now) {
                    if (SameName(session.Target, target)) {
                        ofTarget.push_back(&session);
                    }
                }
                for (const ColourPictureOption& option : ColourOptions::For(ofTarget, Filters())) {
                    if (option.Palette == palette && !option.AllFrames) {
                        // A run refused at its planning tells its end before BuildColour returns: `done` is
                        // told once, by whichever comes first.
                        const auto once = [done, told = std::make_shared<bool>(false)](Outcome<std::string> outcome) {
                            if (!std::exchange(*told, true)) {
                                done(std::move(outcome));
                            }
                        };
                        const bool started = m_needs.BuildColour({.Option = option,
                                                                  .Show = false,
                                                                  .Caps = ask.Caps,
                                                                  .Progress = ask.Report,
                                                                  .Token = ask.Token,
                                                                  .Finished = once});
                        if (!started) {
                            // Has an effect only when the run did not start and told nothing
                            // itself; a planning refusal already told through Finished keeps its
                            // own message.
                            once(Outcome<std::string>::Failed("The main window is busy: try again when it has finished."));
                        }
                        return;
                    }
                }
                // Reached when the present sessions no longer offer this palette, for example
                // after a scan that lacks one of its filters.
                done(Outcome<std::string>::Failed("The target has not the filters for " + paletteName + "."));
            };
            choices.push_back(std::move(choice));
        }
        for (const auto& filterSessions : GroupBy(sessions, FilterOf)) {
            // The second test leaves out the filter that the colour camera choice already covers,
            // so the same frames are not offered again as a single filter.
            if (UsableOf(filterSessions) < 2 ||
                (!camera.empty() && SameName(filterSessions.front()->Filter, camera.front()->Filter))) {
                continue;
            }
            // A filter shot at several exposures offers each exposure, then all of them.
            std::vector<std::pair<ExposureLabel, std::vector<const SessionFacts*>>> exposures;
            for (const SessionFacts* session : filterSessions) {
                const ExposureLabel label = ExposureLabelOf(*session, m_needs.Culture);
                const auto group = std::ranges::find_if(exposures, [&](const auto& e) { return e.first == label; });
                if (group == exposures.end()) {
                    exposures.push_back({label, {session}});
                } else {
                    group->second.push_back(session);
                }
            }
            // Exposures with fewer than 2 usable frames go before they are counted. With 20 frames
            // at 300 s and 1 at 60 s, one exposure is left, so the filter gets a single choice
            // without a suffix.
            std::erase_if(exposures, [](const auto& group) { return UsableOf(group.second) < 2; });
            std::ranges::stable_sort(exposures, {}, [](const auto& group) { return group.first.Seconds; });
            std::vector<std::pair<std::string, std::vector<const SessionFacts*>>> variants;
            if (exposures.size() > 1) {
                for (const auto& [label, group] : exposures) {
                    variants.push_back({" \u00b7 " + label.Label, group});
                }
                // Takes the filter's sessions as they came, including exposures erased above. With
                // 60 s and 300 s both usable, the filter has three choices: 60 s, 300 s and all
                // exposures.
                variants.push_back({" \u00b7 all exposures", filterSessions});
            } else {
                variants.push_back({"", filterSessions});
            }
            for (const auto& [suffix, group] : variants) {
                const SessionFacts joined = JoinNights(group);
                // A filter without a role is handled under L, for its cap as well as for its count
                // of good frames.
                const char letter = filters.RoleOf(joined).value_or('L');
                const std::string label = (Trimmed(joined.Filter).empty() ? "Light" : Trimmed(joined.Filter)) + suffix;
                stackChoice(group, letter, "target-filter:", "Scanned Targets \u00b7 Filters", name + " \u00b7 " + label,
                            1);
            }
        }
    }
    // Comes last, because it leaves out the files that the choices made so far already offer.
    StoredStackChoices(*store, facts, choices);
    return choices;
}

void HandOffsPanel::StoredStackChoices(const StackStore& store, const std::vector<SessionFacts>& facts,
                                       std::vector<MosaicSourceChoice>& choices) {
    std::set<std::string> scanned;
    for (const SessionFacts& session : facts) {
        // Blank names stay out, so that a stored stack without a target does not match a session
        // without one.
        if (!Trimmed(session.Target).empty()) {
            scanned.insert(ToAsciiUpper(Trimmed(session.Target)));
        }
    }
    std::vector<StackEntry> recent;
    try {
        // When the store cannot be read, the choices made from the scan remain and the function
        // ends without an error.
        recent = store.Recent(200);
    } catch (const ScanDatabaseError&) {
        return;
    }
    std::set<std::string> used;
    for (const MosaicSourceChoice& choice : choices) {
        used.insert(ToAsciiUpper(choice.Id));
    }
    const QLocale locale;
    for (const StackEntry& entry : recent) {
        std::error_code error;
        if (!std::filesystem::exists(entry.Path, error)) {
            continue;
        }
        // The target and filter come from the stored entry. A stack is offered only if its target
        // is among the scanned ones, trimmed and compared without case.
        const StackEntries::ParsedStack parsed = StackEntries::ParseStackEntry(entry);
        const std::string target = Trimmed(parsed.Target);
        if (!scanned.contains(ToAsciiUpper(target))) {
            continue;
        }
        // Only ready choices have a file to compare. A stack already listed under its filter or
        // palette is therefore not shown a second time as a recent one.
        const bool offered = std::ranges::any_of(choices, [&](const MosaicSourceChoice& choice) {
            return choice.IsReady && choice.ExistingPath && EqualsIgnoringCase(*choice.ExistingPath, entry.Path);
        });
        // The id is registered only if the file was not offered, as the second test is skipped
        // otherwise. It also drops a path that the store lists twice.
        if (offered || !used.insert(ToAsciiUpper("recent:" + entry.Path)).second) {
            continue;
        }
        const std::string filter = Trimmed(parsed.Filter);
        std::string title = target.empty()   ? std::filesystem::path(entry.Path).stem().string()
                            : filter.empty() ? target
                                             : target + " \u00b7 " + filter;
        const QDateTime created = QDateTime::fromSecsSinceEpoch(entry.Created.time_since_epoch().count());
        std::string subtitle = std::to_string(entry.Frames) + " frames \u00b7 " +
                               locale.toString(created, QStringLiteral("d MMM HH:mm")).toStdString();
        if (!parsed.Date.empty()) {
            subtitle += " \u00b7 " + parsed.Date;
        }
        MosaicSourceChoice choice{.Id = "recent:" + entry.Path,
                                  .Group = "Recent & Saved Stacks",
                                  .Title = std::move(title),
                                  .Subtitle = std::move(subtitle),
                                  .Badge = parsed.IsColour ? "Color" : "Stack",
                                  .IsReady = true,
                                  .ExistingPath = entry.Path,
                                  .TargetName = target.empty() ? std::nullopt : std::optional<std::string>(target)};
        // The file exists already, so `done` is told before this returns; the caps asked for have
        // no effect on a finished stack.
        choice.ResolvePath = [path = entry.Path](const MosaicSourceChoice::Resolve&,
                                                 std::function<void(Outcome<std::string>)> done) {
            done(Outcome<std::string>::Of(path));
        };
        choices.push_back(std::move(choice));
    }
}

} // namespace halvorn::app
