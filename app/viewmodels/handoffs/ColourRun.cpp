/*
 * Makes one color picture out of a stack per palette role. Start plans on the calling thread,
 * taking over stacks already in the store, and hands the remaining plans to a long job that
 * stacks, combines and writes the store file. The job's reports pass through m_channel to Deliver,
 * and its outcome goes to Finish, which records the stacks and the picture. A failed plan and a
 * finished job both go through End, which calls the callbacks once. m_result gathers the outcome
 * all along and is moved out at the end.
 */
#include "viewmodels/handoffs/ColourRun.h"

#include "colour/ColourCombine.h"
#include "colour/ColourStretch.h"
#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "common/PartFile.h"
#include "stores/LightProfile.h"
#include "stores/MasterLibrary.h"
#include "stores/ScanDatabaseError.h"
#include "stores/StackStore.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/OrderedReports.h"
#include "viewmodels/common/ScreenPictures.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "workflow/ColourOptions.h"
#include "workflow/ColourPictureFile.h"
#include "workflow/ColourStackPlanning.h"
#include "workflow/SessionFacts.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>
#include <filesystem>
#include <system_error>

namespace halvorn::app {
namespace {

// Marks a session key that stands for several nights joined together. SessionOf tries to split a
// key into its nights only if it starts with this.
constexpr std::string_view AllNightsPrefix = "all\x1f";

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The masters the library offers for the lights, each the best candidate that passes its kind's rule; none
// without a library or when its rows cannot be read.
void TakeLibraryMasters(MasterLibrary* library, const LightProfile& profile, ColourStackPlan& plan) {
    if (library == nullptr) {
        return;
    }
    // Takes the first candidate, in the library's order, that reaches the least score and, where
    // asked, has a matching exposure. With a least score of 40 and exposure required, a candidate
    // scoring 90 at another exposure is passed over for a later one scoring 45 that matches.
    const auto first = [&](MasterKind kind, std::optional<double> flatExposure, int least, bool exposure) {
        for (const MasterMatch& match : library->Candidates(kind, profile, flatExposure)) {
            if (match.Score >= least && (!exposure || match.ExposureMatches)) {
                return std::optional<MasterMatch>(match);
            }
        }
        return std::optional<MasterMatch>();
    };
    try {
        if (const auto dark = first(MasterKind::Dark, std::nullopt, 40, true)) {
            plan.Dark = dark->Master.Path;
        }
        // The flat is kept in a variable because the search for the dark flat needs its exposure.
        // Without a flat that search runs with no exposure given.
        const auto flat = first(MasterKind::Flat, std::nullopt, 50, false);
        if (flat) {
            plan.Flat = flat->Master.Path;
        }
        if (const auto darkFlat =
                first(MasterKind::DarkFlat, flat ? flat->Master.Exposure : std::nullopt, 40, true)) {
            plan.DarkFlat = darkFlat->Master.Path;
        }
        if (const auto bias = first(MasterKind::Bias, std::nullopt, 40, false)) {
            plan.Bias = bias->Master.Path;
        }
    } catch (const std::runtime_error&) {
        // An unreadable library leaves the stack uncalibrated, as the stack card does.
    }
}

} // namespace

// One report of the run on its way to the UI thread.
struct ColourRun::Report {
    // What decides which fields carry a value: Plan goes with PlanStarted and Stack, Progress with
    // Stack, Fraction with Overall and Text with Status. The others keep their defaults.
    enum class Kind { PlanStarted, Stack, Overall, Status } What = Kind::Status;
    int Plan = 0;
    StackProgress Progress{};
    double Fraction = 0;
    std::string Text{};
};

// What the run's thread made: the stacks, the combined picture, its screen bitmap and its store file.
struct ColourRun::Worked {
    ColourPictureBuild::Result Built{};
    QImage Bitmap{};
    std::string StoredPath{}; // "" when the store's file could not be written
};

ColourRun::ColourRun(Needs needs, Request request, std::function<void(Ended)> ended)
    : m_needs(std::move(needs)), m_request(std::move(request)), m_whenEnded(std::move(ended)) {}

// Asks the job to stop but does not wait for it. The channel's callback holds a pointer to this
// run, so the channel is closed along with it.
ColourRun::~ColourRun() {
    m_cancel.request_stop();
    if (m_channel) {
        m_channel->Close();
    }
}

// Only the first request sets the time, so asking again does not shorten the measured
// CancelToIdleMs. The run is not over on return: it ends when the job's outcome reaches Finish.
void ColourRun::Cancel() {
    if (!m_cancelAsked) {
        m_cancelAsked = std::chrono::steady_clock::now();
    }
    m_cancel.request_stop();
}

// A set given for the role wins over the option. When a request names a set for one role only, the
// other roles still follow the option's AllFrames.
int ColourRun::SetOf(char role) const {
    const auto given = m_request.FrameSets.find(role);
    if (given != m_request.FrameSets.end()) {
        return given->second;
    }
    return m_request.Option.AllFrames ? ColourStackPlanning::AllFramesSet : StackFrameSets::Good;
}

// Looks for a listed session with exactly this key first, and only then tries the key as joined
// nights. Returns null for an unknown key or one whose nights cannot be resolved. A group made for
// joined nights belongs to joined, so that list must live as long as the returned pointer is used.
SessionGroup* ColourRun::SessionOf(const std::string& key, const std::vector<SessionGroup*>& sessions,
                                   std::vector<std::unique_ptr<SessionGroup>>& joined) {
    // Built in the order of sessions, so an index found in keys, here or by JoinedSessions, is
    // also the index of the session.
    std::vector<std::string> keys;
    keys.reserve(sessions.size());
    for (const SessionGroup* session : sessions) {
        keys.push_back(session->Key().toStdString());
    }
    if (const auto found = std::ranges::find(keys, key); found != keys.end()) {
        return sessions[static_cast<std::size_t>(found - keys.begin())];
    }
    if (!key.starts_with(AllNightsPrefix)) {
        return nullptr;
    }
    const std::optional<std::vector<std::size_t>> parts = JoinedSessions(key, keys);
    if (!parts) {
        return nullptr;
    }
    std::vector<SessionGroup*> nights;
    for (const std::size_t part : *parts) {
        nights.push_back(sessions[part]);
    }
    // The list holds pointers to the groups, so when it grows for a later role the groups handed
    // out earlier do not move.
    joined.emplace_back(ShownStackPanel::AllNights(std::move(nights), nullptr));
    return joined.back().get();
}

// Capped wins over the set. 40 good frames from three nights, not capped, give "Stack of 40 good
// frames of 3 nights · for the color picture"; with a single night the nights are left out.
QString ColourRun::StackCaption(int frames, bool capped, int set, int nightCount) {
    const QString setWords = capped ? QStringLiteral("sharpest good frames, matched in depth")
                             : set == ColourStackPlanning::AllFramesSet ? QStringLiteral("frames, rejected ones too")
                                                                        : QStringLiteral("good frames");
    const QString nights = nightCount > 1 ? QStringLiteral(" of %1 nights").arg(nightCount) : QString();
    return QStringLiteral("Stack of %1 ").arg(frames) + setWords + nights + QStringLiteral(" · for the color picture");
}

// Each role of the palette needs an entry in framesByRole, in setByRole and in the option's
// sessions, because the lookups use at, which throws on a missing key.
QString ColourRun::PictureCaption(const ColourPictureOption& option, const std::map<char, int>& framesByRole,
                                  const std::map<char, int>& setByRole, bool matched, const std::string& note) {
    QStringList roles;
    for (const char role : Palettes::Roles(option.Palette)) {
        const SessionFacts& session = option.Sessions->at(role);
        QString text = FromStd(session.Filter) + ' ' + QString::number(framesByRole.at(role));
        // Rejected frames are noted per role only for a mixed picture. When the whole picture uses
        // them, the caption opens with that instead.
        if (setByRole.at(role) == ColourStackPlanning::AllFramesSet && !option.AllFrames) {
            text += QStringLiteral(" with rejected");
        }
        roles.append(text + FromStd(option.NightsOf(role)));
    }
    const char anchor = Palettes::AnchorRole(option.Palette);
    QString caption = option.AllFrames ? QStringLiteral("All frames, rejected ones too · ") : QString();
    if (matched) {
        caption += QStringLiteral("Red, green and blue matched in depth · ");
    }
    caption += roles.join(QStringLiteral(" · ")) + QStringLiteral(" · aligned on ") +
               FromStd(option.Sessions->at(anchor).Filter);
    if (!note.empty()) {
        caption += QStringLiteral(" · ") + FromStd(note);
    }
    return caption;
}

// Turns one role into a plan the job can run without going back to the panel's rows. The first
// frame left after FramesToStack stands for the whole stack in the memory check and in the light
// profile that picks the masters.
ColourStackPlan ColourRun::PlanRoleStack(const RoleStack& role, StackEntries& entries, const NumberCulture& culture,
                                         std::int64_t availableMemory) {
    const std::string& name = role.Name;
    const int set = role.Set;
    const int cap = role.Cap;
    SessionGroup& session = *role.Session;
    const StackFrameSets::ByVerdict byVerdict = StackFrameSets::FramesByVerdict(session, set);
    // Has to run before the calls to frames.front() below, which need at least one frame.
    ColourStackPlanning::CheckEnoughFrames(name, byVerdict.Chosen.size(), set);
    // A cap counts only if it leaves frames out. With 35 chosen frames a cap of 20 gives the stack
    // the matched key, while a cap of 35, or 0 for no cap, keeps the key of the plain set.
    const bool capped = cap > 1 && static_cast<std::size_t>(cap) < byVerdict.Chosen.size();
    std::vector<const FrameResult*> frames;
    for (const FrameRow* row : byVerdict.Chosen) {
        frames.push_back(&row->Result());
    }
    frames = ColourStackPlanning::FramesToStack(std::move(frames), cap);
    ColourStackPlanning::CheckMemory(name, *frames.front(), availableMemory, culture);
    ColourStackPlan plan{.Role = role.Role,
                         .Filter = name,
                         .NightCount = role.NightCount,
                         .FrameSet = set,
                         .Key = StackEntries::StackKey(session, capped ? StackFrameSets::Matched : set),
                         .Reference = ColourStackPlanning::ReferenceIndex(frames)};
    // The records are copied in the order of frames, because plan.Reference is an index into that
    // order.
    for (const FrameResult* frame : frames) {
        plan.Frames.push_back(*frame);
    }
    const LightProfile profile = LightProfile::From(*frames.front());
    TakeLibraryMasters(entries.Library(), profile, plan);
    plan.Exposure = profile.Exposure;
    plan.Destination = entries.Stacks()->TemporaryPathFor(plan.Key).string();
    return plan;
}

// Settles for each role whether a stored stack is reused or a new one planned, and fills
// m_result.Plans, m_result.Reused and m_reusedPaths. It throws when a session is no longer listed,
// and Start turns that into a failed run.
void ColourRun::Plan() {
    const std::string roles = Palettes::Roles(m_request.Option.Palette);
    // When the request sets each role to all frames, the picture as a whole counts as an
    // all-frames picture. This must be settled before Start builds the store key and the captions,
    // since both depend on AllFrames.
    if (!m_request.FrameSets.empty() && std::ranges::all_of(roles, [&](char role) {
            const auto set = m_request.FrameSets.find(role);
            return set != m_request.FrameSets.end() && set->second == ColourStackPlanning::AllFramesSet;
        })) {
        m_request.Option.AllFrames = true;
    }
    // Caps for matching depth are worked out only if the request brings none. Roles that do not
    // stack the good set stay uncapped.
    if (m_request.Option.MatchRgbSnr && m_request.Caps.empty()) {
        for (const auto& [role, cap] : ColourOptions::MatchedFrameCounts(m_request.Option)) {
            if (SetOf(role) == StackFrameSets::Good) {
                m_request.Caps[role] = cap;
            }
        }
    }
    StackStore& store = *m_needs.Entries.Stacks();
    for (const char role : roles) {
        const SessionFacts& facts = m_request.Option.Sessions->at(role);
        SessionGroup* session = SessionOf(facts.Key, m_needs.Sessions(), m_joined);
        if (session == nullptr) {
            throw InvalidOperation("The " + m_request.Option.Sessions->at(role).Filter +
                                   " frames are no longer in the list: scan again.");
        }
        m_sessions[role] = session;
        const int set = SetOf(role);
        const auto cap = m_request.Caps.contains(role) ? m_request.Caps.at(role) : 0;
        if (!m_request.Rebuild.contains(role)) {
            const std::size_t count = StackFrameSets::FramesByVerdict(*session, set).Chosen.size();
            const bool capped = cap >= 2 && static_cast<std::size_t>(cap) < count;
            // The key has to follow the same capping rule as PlanRoleStack, or the lookup would
            // miss a stack that an earlier run recorded.
            const std::string key = StackEntries::StackKey(*session, capped ? StackFrameSets::Matched : set);
            std::error_code error;
            // An entry is reused only if its file still exists and, under a cap, it holds exactly
            // that many frames. With a cap of 20, an entry of 20 frames is taken and one of 18 is
            // stacked again. The error code makes exists answer false where it would otherwise
            // throw.
            if (const auto entry = store.Find(key);
                entry && std::filesystem::exists(entry->Path, error) && (cap < 1 || cap == entry->Frames)) {
                m_result.Reused[role] = key;
                m_reusedPaths[role] = entry->Path;
                continue;
            }
        }
        const auto masters = m_request.Masters.find(role);
        m_result.Plans.push_back(WithMasters(
            PlanRoleStack({.Role = role,
                           .Session = session,
                           .Name = facts.Filter.empty() ? facts.Label() : facts.Filter,
                           .NightCount = facts.NightCount,
                           .Set = set,
                           .Cap = cap},
                          m_needs.Entries, m_needs.Culture, m_needs.Switches.AvailableMemory()),
            masters != m_request.Masters.end() ? std::optional(masters->second) : std::nullopt));
    }
}

// Returns false when planning fails. End has already run by then, so the callbacks have been
// called before the caller sees the result.
bool ColourRun::Start() {
    m_started = std::chrono::steady_clock::now();
    // Passes a stop of the caller's token on to m_cancel, so the job has a single token to watch.
    // A stop arriving this way does not set m_cancelAsked, and CancelToIdleMs is then left alone.
    if (m_request.Token.stop_possible()) {
        m_forward.emplace(m_request.Token, std::function<void()>([this] { m_cancel.request_stop(); }));
    }
    try {
        Plan();
    } catch (const std::exception& error) {
        m_result.Failed = true;
        m_result.Error = error.what();
        m_needs.Status(QStringLiteral("Could not make the color picture: ") + FromStd(error.what()), true);
        End();
        return false;
    }
    const bool reject = m_needs.Switches.RejectOutliers();
    // The plans are copied into the request, because Deliver and Finish still read m_result.Plans
    // while the job works on its own copy.
    ColourPictureBuild::Request build{.Palette = m_request.Option.Palette,
                                      .Plans = m_result.Plans,
                                      .Reused = m_reusedPaths,
                                      .RejectOutliers = reject,
                                      .UseGpu = m_needs.Switches.UseGpu(),
                                      .FullResolution = m_needs.Switches.FullResolution(),
                                      .Gpu = m_needs.Switches.Gpu};
    for (const auto& [role, session] : *m_request.Option.Sessions) {
        build.Filters[role] = session.Filter;
    }
    // The job holds a share of the channel, so pushing a report stays valid even after the run has
    // let go of its own share.
    m_channel = std::make_shared<OrderedReports<Report>>(m_needs.Runner,
                                                         [this](const Report& report) { Deliver(report); });
    const std::string storeKey =
        ColourPictureFile::StoreKey(m_request.Option.Target, m_request.Option.Palette, m_request.Option.AllFrames);
    const std::filesystem::path storePath = m_needs.Entries.Stacks()->TemporaryPathFor(storeKey);
    // Carries only the fields known before the job. The job adds the image and writes the store
    // file from it, while the picture handed to the caller is put together in Finish.
    ColourPicture shell{.Palette = m_request.Option.Palette,
                        .Target = m_request.Option.Target,
                        .AllFrames = m_request.Option.AllFrames};
    // The needs are read here, on the calling thread, and the job gets values, apart from the
    // culture and night objects, which it reaches by pointer. Those two must outlive the job.
    m_needs.Runner.StartLong<std::shared_ptr<Worked>>(
        [build = std::move(build), channel = m_channel, culture = &m_needs.Culture, night = &m_needs.Night,
         side = m_needs.PreviewSide(), storePath, shell](std::stop_token stop) mutable {
            const ColourPictureBuild::Sinks sinks{
                .PlanStarted = [&](int plan) { channel->Push({.What = Report::Kind::PlanStarted, .Plan = plan}); },
                .Stack =
                    [&](int plan, const StackProgress& progress) {
                        channel->Push({.What = Report::Kind::Stack, .Plan = plan, .Progress = progress});
                    },
                .Overall = [&](double f) { channel->Push({.What = Report::Kind::Overall, .Fraction = f}); },
                .Status = [&](const std::string& text) { channel->Push({.What = Report::Kind::Status, .Text = text}); }};
            const ColourCombine combine(nullptr, nullptr, *culture);
            auto worked = std::make_shared<Worked>();
            worked->Built = ColourPictureBuild::Run(build, combine, *culture, sinks, stop);
            const ColourCombineResult& combined = worked->Built.Combined.Combined;
            // The screen's bitmap is made here: a large picture's conversion would hold up the window.
            worked->Bitmap = ScreenBitmap(ColourStretch::ToPreview(combined.Image, side), *night);
            // Copied and not moved, since Finish still takes the image and linear planes out of
            // the combined result.
            shell.Image = combined.Image;
            shell.Linear = combined.Linear;
            const char anchor = Palettes::AnchorRole(build.Palette);
            // StoredPath is set last, so a file system error in either step leaves it empty and
            // Finish records no picture. Other exceptions are not caught here.
            try {
                std::filesystem::create_directories(storePath.parent_path());
                ColourPictureFile::WriteFits(shell, storePath, std::filesystem::path(worked->Built.Files.at(anchor)));
                worked->StoredPath = storePath.string();
            } catch (const std::filesystem::filesystem_error&) {
                // Without its store file the picture is still shown; it is simply not kept.
            }
            return worked;
        },
        [this](Outcome<std::shared_ptr<Worked>> outcome) { Finish(std::move(outcome)); }, m_cancel.get_token());
    return true;
}

// Keeps m_progress and m_phase current. Status and Stack reports also go to the status line and
// the request's Progress callback, whereas Overall only moves the fraction.
void ColourRun::Deliver(const Report& report) {
    const auto say = [this](const QString& text) {
        m_phase = text;
        m_needs.Status(text, false);
        if (m_request.Progress) {
            m_request.Progress(text);
        }
    };
    switch (report.What) {
    case Report::Kind::PlanStarted:
        break;
    case Report::Kind::Overall:
        m_progress = report.Fraction;
        break;
    case Report::Kind::Status:
        say(FromStd(report.Text));
        break;
    case Report::Kind::Stack: {
        const std::vector<ColourStackPlan>& plans = m_result.Plans;
        // Progress is reckoned in frames, not in stacks. For plans of 10, 20 and 30 frames, a
        // report on the second one gives before = 10, 20 frames of its own and total = 60.
        int before = 0;
        int total = 0;
        for (std::size_t j = 0; j < plans.size(); ++j) {
            const int frames = static_cast<int>(plans[j].Frames.size());
            before += static_cast<int>(j) < report.Plan ? frames : 0;
            total += frames;
        }
        const ColourStackPlan& plan = plans.at(static_cast<std::size_t>(report.Plan));
        m_progress = ColourPictureBuild::OverallOf(report.Progress, m_needs.Switches.RejectOutliers(), before,
                                                   static_cast<int>(plan.Frames.size()), total);
        const bool second = report.Progress.Phase == StackProgress::Pass::Rejecting;
        // The count covers only the stacks being made. With three roles and one of them reused,
        // the first text reads "1 of 2".
        say(QStringLiteral("Color picture: stacking ") + FromStd(plan.Filter) +
            QStringLiteral(" (%1 of %2), ").arg(report.Plan + 1).arg(plans.size()) +
            (second ? QStringLiteral("rejecting outliers") : QStringLiteral("aligning")) +
            QStringLiteral(" - %1% (Esc cancels)").arg(static_cast<int>(std::lround(m_progress * 100))));
        break;
    }
    }
}

// Takes the job's outcome to the store, the screen and m_result, then calls End on each path. The
// channel is closed first, as progress has no place after the final status.
void ColourRun::Finish(Outcome<std::shared_ptr<Worked>> outcome) {
    if (m_channel) {
        m_channel->Close();
    }
    if (outcome.IsCancelled()) {
        m_result.Cancelled = true;
        m_needs.Status(QStringLiteral("Color picture cancelled."), false);
    } else if (outcome.IsFailed()) {
        m_result.Failed = true;
        m_result.Error = outcome.Error();
        // Removes the partial files of all plans. Some may never have been started, and the error
        // code keeps a failing removal from throwing.
        for (const ColourStackPlan& plan : m_result.Plans) {
            std::error_code ignored;
            std::filesystem::remove(PartPathOf(plan.Destination), ignored);
        }
        m_needs.Status(QStringLiteral("Could not make the color picture: ") + FromStd(outcome.Error()), true);
    } else {
        Worked& worked = *outcome.Value();
        StackStore& store = *m_needs.Entries.Stacks();
        const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        std::map<char, int> frames;
        std::map<char, int> sets;
        const std::string roles = Palettes::Roles(m_request.Option.Palette);
        // Reused roles take their frame count from the store, and the roles just stacked get
        // theirs in the loop below. An entry gone from the store since planning counts with the
        // default entry's frames.
        for (const char role : roles) {
            sets[role] = SetOf(role);
            if (const auto reused = m_result.Reused.find(role); reused != m_result.Reused.end()) {
                frames[role] = store.Find(reused->second).value_or(StackEntry{}).Frames;
            }
        }
        try {
            for (const ColourPictureBuild::Made& made : worked.Built.Stacks) {
                // Plans and finished stacks are paired by role, and each finished stack must have
                // a plan, as the result is used without a check.
                const auto plan = std::ranges::find(m_result.Plans, made.Role, &ColourStackPlan::Role);
                // The plan has no capped flag, so it is read back from the key suffix that
                // PlanRoleStack chose.
                const bool capped = plan->Key.ends_with(StackFrameSets::KeySuffix(StackFrameSets::Matched));
                store.Put({.Key = plan->Key,
                           .Path = made.Path,
                           .Kept = false,
                           .Frames = made.UsedFrames,
                           .Caption = StackCaption(made.UsedFrames, capped, plan->FrameSet, plan->NightCount)
                                          .toStdString(),
                           .Created = now});
                frames[made.Role] = made.UsedFrames;
                m_result.Rebuilt.insert(made.Role);
                m_request.Rebuild.erase(made.Role);
            }
        } catch (const ScanDatabaseError& error) {
            m_needs.Status(QStringLiteral("The stacks were made but could not be recorded: ") + error.what(), true);
        }
        m_result.StacksMade = static_cast<int>(worked.Built.Stacks.size());
        // The picture's planes are handed over, not copied: a copy of a large colour picture on the UI thread
        // held the window up.
        ColourCombineResult& combined = worked.Built.Combined.Combined;
        // Only the two planes are moved out of combined, so BlackScale can still be read
        // afterwards. The screen bitmap was made in the job and does not need them.
        ColourPicture picture{.Image = std::move(combined.Image),
                              .Linear = std::move(combined.Linear),
                              .Palette = m_request.Option.Palette,
                              .Target = m_request.Option.Target,
                              .Caption = PictureCaption(m_request.Option, frames, sets,
                                                        m_request.Option.MatchRgbSnr && !m_request.Caps.empty(),
                                                        worked.Built.Combined.Note)
                                             .toStdString(),
                              .Stars = worked.Built.Combined.AnchorStars,
                              .AllFrames = m_request.Option.AllFrames,
                              .BlackScale = combined.BlackScale};
        for (const char role : roles) {
            picture.Frames += frames[role];
        }
        // Target, palette and AllFrames are the same values Start used for the file's path, so the
        // entry's key and its file belong together.
        if (!worked.StoredPath.empty()) {
            const std::string key =
                ColourPictureFile::StoreKey(picture.Target, picture.Palette, picture.AllFrames);
            try {
                store.Put({.Key = key,
                           .Path = worked.StoredPath,
                           .Kept = false,
                           .Frames = picture.Frames,
                           .Caption = picture.Caption,
                           .Created = now});
                // Set only after Put has succeeded. End takes a filled StorePath as the sign that
                // the picture is kept.
                m_result.StoreKey = key;
                m_result.StorePath = worked.StoredPath;
            } catch (const ScanDatabaseError&) {
                // The picture stays on screen; it is simply not in the store.
            }
        }
        const QString name = FromStd(Palettes::Name(picture.Palette));
        if (m_request.Show) {
            m_needs.Shown.DisplayColour(worked.Bitmap, worked.Built.Combined.Plate, FromStd(picture.Caption),
                                        FromStd(ColourPictureFile::StoreKey(picture.Target, picture.Palette,
                                                                            picture.AllFrames)),
                                        {.Palette = picture.Palette,
                                         .Target = FromStd(picture.Target),
                                         .AllFrames = picture.AllFrames,
                                         .Frames = picture.Frames});
            const int made = m_result.StacksMade;
            m_needs.Status(name + QStringLiteral(" color picture of ") + FromStd(picture.Target) + QStringLiteral(": ") +
                               (made > 0 ? QStringLiteral("%1 stack%2 made, ").arg(made).arg(made == 1 ? "" : "s")
                                         : QString()) +
                               QStringLiteral("save it from the Save menu."),
                           false);
        } else {
            m_needs.Status(name + QStringLiteral(" color picture of ") + FromStd(picture.Target) +
                               QStringLiteral(" made for the editor."),
                           false);
        }
        m_result.Shown = m_request.Show;
        // Moved last, because the display call and the status texts above still read from picture.
        m_result.Picture = std::move(picture);
    }
    End();
}

// Closes the run once; a second call returns at the exchange. It also fills in the timings, so
// they cover failed and cancelled runs too.
void ColourRun::End() {
    if (std::exchange(m_over, true)) {
        return;
    }
    if (m_channel) {
        m_channel->Close();
    }
    const auto now = std::chrono::steady_clock::now();
    m_result.Seconds = std::chrono::duration<double>(now - m_started).count();
    if (m_cancelAsked) {
        m_result.CancelToIdleMs = std::chrono::duration<double, std::milli>(now - *m_cancelAsked).count();
    }
    m_forward.reset();
    // Worked out before m_result is moved away below. A picture that was made but not recorded
    // still counts as failed here, since this outcome carries the path of the stored file.
    const Outcome<std::string> stored =
        m_result.Cancelled ? Outcome<std::string>::Cancelled()
        : m_result.Failed  ? Outcome<std::string>::Failed(m_result.Error)
        : m_result.Picture && !m_result.StorePath.empty()
            ? Outcome<std::string>::Of(m_result.StorePath)
            : Outcome<std::string>::Failed("The " + Palettes::Name(m_request.Option.Palette) +
                                           " picture was made but could not be kept in the stack store.");
    // Both callbacks are moved into locals before either is called, and no member is used after
    // ended. That callback may therefore let go of this run, and finished still has its own copy
    // of the outcome.
    auto finished = std::move(m_request.Finished);
    if (m_whenEnded) {
        auto ended = std::move(m_whenEnded);
        ended(std::move(m_result));
    }
    if (finished) {
        finished(stored);
    }
}

} // namespace halvorn::app
