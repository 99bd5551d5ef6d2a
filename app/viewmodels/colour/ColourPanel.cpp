/*
 * Offers the colour pictures that can be made from the sessions' filters, runs the making of one
 * at a time, and keeps the finished one for redrawing and saving. Menus are built from freshly
 * computed options, and a choice comes back as an index into a list that is computed again. A
 * choice leads to BuildColourPicture, which creates the run; RunEnded takes its result, frees the
 * panel for the next and tells the listeners. m_shown holds the picture only while the stack panel
 * shows a colour picture, and background work shares ownership of it, so it can be dropped here at
 * any moment.
 */
#include "viewmodels/colour/ColourPanel.h"

#include "colour/ColourStretch.h"
#include "common/SaveFailure.h"
#include "export/PictureFile.h"
#include "measure/FrameResult.h"
#include "stores/StackStore.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/ScreenPictures.h"
#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "workflow/ColourOptions.h"
#include "workflow/ColourPictureFile.h"
#include "workflow/ColourStackPlanning.h"
#include "workflow/SessionFilters.h"

#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace halvorn::app {
namespace {

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// Keeps the order of the sessions. The pointers are followed without a test, so none may be null.
std::vector<SessionFacts> FactsOf(const std::vector<SessionGroup*>& sessions) {
    std::vector<SessionFacts> facts;
    facts.reserve(sessions.size());
    for (const SessionGroup* session : sessions) {
        facts.push_back(HandOffsPanel::FactsOf(*session));
    }
    return facts;
}

} // namespace

// The needs are moved into the member first, and the connections use m_needs because the parameter
// has been emptied by then.
ColourPanel::ColourPanel(Needs needs, QObject* parent) : QObject(parent), m_needs(std::move(needs)) {
    connect(&m_needs.HandOffs, &HandOffsPanel::FilterTypesChanged, this, &ColourPanel::Refresh);
    // The picture is ShownColour only while it is the stack on screen.
    connect(&m_needs.Run.Shown, &ShownStackPanel::ShownChanged, this, [this] {
        // Dropping m_shown here is what makes saving and redrawing do nothing once another stack
        // is on screen. The test of m_shown keeps the signal to real changes.
        if (m_shown && !m_needs.Run.Shown.ShowingColour()) {
            m_shown.reset();
            emit ShownColourChanged();
        }
    });
}

ColourPanel::~ColourPanel() {
    Shutdown();
}

// Asks a run to stop but does not wait for it. It may be called before the destructor calls it
// again: the flag is then set to the same value, and a run still there is cancelled once more.
void ColourPanel::Shutdown() {
    m_closing->store(true);
    if (m_run) {
        m_run->Cancel();
    }
}

// Without a target the facts of all sessions are returned. With one, the sessions of other targets
// are removed from this copy, so the hand-offs panel keeps its own list.
std::vector<SessionFacts> ColourPanel::TargetFacts(const std::optional<QString>& target) const {
    std::vector<SessionFacts> facts = m_needs.HandOffs.SessionFactsOf();
    if (target) {
        const std::string wanted = target->toStdString();
        std::erase_if(facts, [&](const SessionFacts& session) { return !SameName(session.Target, wanted); });
    }
    return facts;
}

std::vector<ColourPictureOption> ColourPanel::ColourOptions(const std::optional<QString>& target) const {
    // The facts live until the options are made: the options copy what they keep of them.
    const std::vector<SessionFacts> facts = TargetFacts(target);
    // PointersTo refers to the elements of facts, so the vector has to stay unchanged until the
    // call is over.
    return ColourOptions::For(HandOffsPanel::PointersTo(facts), m_needs.HandOffs.Filters());
}

// Works from the groups handed in instead of the hand-offs panel's list, so a caller can ask about
// any selection of sessions.
std::vector<ColourPictureOption> ColourPanel::ColourOptionsOf(const std::vector<SessionGroup*>& sessions) const {
    const std::vector<SessionFacts> facts = FactsOf(sessions);
    return ColourOptions::For(HandOffsPanel::PointersTo(facts), m_needs.HandOffs.Filters());
}

std::vector<ColourShortfall> ColourPanel::ShortfallsOf(const std::vector<SessionGroup*>& sessions) const {
    const std::vector<SessionFacts> facts = FactsOf(sessions);
    return ColourOptions::Shortfalls(HandOffsPanel::PointersTo(facts), m_needs.HandOffs.Filters());
}

std::vector<ColourShortfall> ColourPanel::ShortfallsForSelected() const {
    const FrameRow* row = m_needs.State.SelectedRow();
    // A row may be selected without belonging to a session; it then has no target to look up, and
    // the list is empty.
    if (row == nullptr || row->Session() == nullptr) {
        return {};
    }
    const std::vector<SessionFacts> facts = TargetFacts(row->Session()->Target());
    return ColourOptions::Shortfalls(HandOffsPanel::PointersTo(facts), m_needs.HandOffs.Filters());
}

std::vector<ColourPictureOption> ColourPanel::ColourOptionsForSelected() const {
    const FrameRow* row = m_needs.State.SelectedRow();
    if (row == nullptr || row->Session() == nullptr) {
        return {};
    }
    return ColourOptions(row->Session()->Target());
}

// Works out anew whether the menu can be used, and signals only when the answer has changed. Its
// inputs are the selection, the busy state, m_run and the filter types, so it has to be called
// after a change to one of them; the constructor connects just the filter types.
void ColourPanel::Refresh() {
    const bool has = !Busy() && m_run == nullptr && m_needs.State.SelectedRow() != nullptr &&
                     !ColourOptionsForSelected().empty();
    if (has != m_hasColourOptions) {
        m_hasColourOptions = has;
        emit HasColourOptionsChanged();
    }
}

// Starts a run unless one exists, other work is going on or the scan store is missing. The two
// refusals here put their reason in the status line and return false, leaving the panel unchanged;
// otherwise the result is that of the run's own Start.
bool ColourPanel::BuildColourPicture(ColourRun::Request request) {
    if (m_run != nullptr || Busy()) {
        m_needs.Run.Status(QStringLiteral("Busy. Make the color picture when this finishes."), true);
        return false;
    }
    if (m_needs.Run.Entries.Stacks() == nullptr) {
        m_needs.Run.Status(QStringLiteral("A color picture needs the scan store, which is not available."), true);
        return false;
    }
    // Wraps the caller's progress function instead of replacing it. The old function is moved into
    // the capture before the new one is assigned, so the wrapper does not end up calling itself.
    // The caller's function may be empty, hence the test.
    request.Progress = [this, outer = std::move(request.Progress)](const QString& text) {
        if (outer) {
            outer(text);
        }
        emit ColourProgressChanged();
    };
    // m_run is set and announced before Start, so listeners already see the run as going when its
    // first progress arrives, and Refresh has switched the menu off.
    m_run = std::make_unique<ColourRun>(m_needs.Run, std::move(request),
                                        [this](ColourRun::Ended ended) { RunEnded(std::move(ended)); });
    ++m_runsStarted;
    PublishRunning();
    emit ColourRunningChanged();
    Refresh();
    // Should the run end while still inside Start, RunEnded moves it to m_spent instead of
    // destroying it, so the object outlives this call.
    return m_run->Start();
}

bool ColourPanel::MakeColourPicture(const ColourPictureOption& option) {
    return BuildColourPicture({.Option = option});
}

// Copies the running state to the shared panel state. It follows each change of m_run and comes
// before the signals, so that a listener asking either place gets the same answer.
void ColourPanel::PublishRunning() {
    m_needs.State.SetColourRunning(ColourRunning());
}

// Covers scans and stacks as the shared state reports them. Callers test m_run as well, since it
// is set before that state is told.
bool ColourPanel::Busy() const {
    return m_needs.State.ScanBusy() || m_needs.State.AnyStackRunning();
}

void ColourPanel::RunEnded(ColourRun::Ended ended) {
    // The run is still on the call stack: it is let go on the next turn of the event loop.
    m_spent = std::move(m_run);
    m_needs.Run.Runner.Post([this] { m_spent.reset(); });
    // A picture made for the editor's stars leaves the one on screen as it is.
    if (ended.Picture && ended.Shown && m_needs.Run.Shown.ShowingColour()) {
        m_shown = std::make_shared<const ColourPicture>(*ended.Picture);
        emit ShownColourChanged();
    }
    // Has to be worked out before the move into m_last, which leaves ended without dependable
    // contents.
    const bool stored = ended.StacksMade > 0 || !ended.StoreKey.empty();
    m_last = std::move(ended);
    PublishRunning();
    emit ColourRunningChanged();
    emit ColourProgressChanged();
    Refresh();
    // Sent last, when m_run is empty and m_last holds the result, so a listener that looks at the
    // panel or starts another picture finds the run over.
    if (stored) {
        emit StacksStored();
    }
}

// Makes the screen bitmap of the shown picture again, for instance after a change of the preview
// size or night vision. The stretch runs as a task on its own share of the picture, and the panel
// is touched only when the result comes back.
void ColourPanel::Redraw() {
    if (!m_shown || !m_needs.Run.Shown.ShowingColour()) {
        return;
    }
    // The preview side is read now, but night vision is passed as a pointer and read inside the
    // task, so that object has to outlive it.
    m_needs.Run.Runner.Start<QImage>(
        [picture = m_shown, side = m_needs.Run.PreviewSide(), night = &m_needs.Run.Night](std::stop_token) {
            return ScreenBitmap(ColourStretch::ToPreview(picture->Image, side), *night);
        },
        [this, picture = m_shown](Outcome<QImage> outcome) {
            ShownStackPanel& shown = m_needs.Run.Shown;
            // Only while the same picture is still on screen.
            if (!outcome.HasValue() || m_shown != picture || !shown.ShowingColour()) {
                return;
            }
            // Solution, stack key and caption are handed back as they were, so the redraw changes
            // the bitmap and not what the panel says is shown.
            shown.DisplayColour(outcome.Value(), shown.ShownSolution(), FromStd(picture->Caption),
                                shown.ShownStackKey(),
                                {.Palette = picture->Palette,
                                 .Target = FromStd(picture->Target),
                                 .AllFrames = picture->AllFrames,
                                 .Frames = picture->Frames});
        });
}

// Only asks the run to stop. m_run stays set, and a new picture is refused, until RunEnded has
// been called.
void ColourPanel::CancelColour() {
    if (m_run) {
        m_run->Cancel();
    }
}

QVariantList ColourPanel::ColourMenu() const {
    return MenuEntries(ColourOptionsForSelected(), m_hasColourOptions);
}

// Builds one entry per option, with side buttons for its variants. Index is the option's place in
// the list given, and MakeOf looks it up in a list of its own, so both lists have to come from the
// same source in the same order.
QVariantList ColourPanel::MenuEntries(const std::vector<ColourPictureOption>& options, bool enabled) {
    // Gathers the distinct targets, with names that SameName holds equal counted once. From two
    // on, entries start with their target, as in "M 31: "; with a single target the prefix would
    // say nothing new.
    std::vector<std::string> targets;
    for (const ColourPictureOption& option : options) {
        if (std::ranges::none_of(targets, [&](const std::string& seen) { return SameName(seen, option.Target); })) {
            targets.push_back(option.Target);
        }
    }
    QVariantList entries;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const ColourPictureOption& option = options[i];
        const QString name = FromStd(option.Name()) + QStringLiteral("…");
        QVariantList sides;
        // Offered only when frames were rejected, since otherwise the good frames are all the
        // frames. The copy is switched to all frames so that its detail text describes that
        // variant, while the main entry keeps its own.
        if (option.HasRejected()) {
            ColourPictureOption all = option;
            all.AllFrames = true;
            sides.append(QVariantMap{
                {QStringLiteral("Text"), QStringLiteral("All frames")},
                {QStringLiteral("AllFrames"), true},
                {QStringLiteral("Tooltip"),
                 QStringLiteral("Made from all of each filter's frames, rejected ones too: ") + FromStd(all.Detail())}});
        }
        // No detail means that there is nothing to match for this option, and the button is left
        // out.
        if (const auto matched = ColourOptions::MatchedFramesDetail(option)) {
            sides.append(QVariantMap{
                {QStringLiteral("Text"), QStringLiteral("Match SNR")},
                {QStringLiteral("MatchSnr"), true},
                {QStringLiteral("Tooltip"),
                 QStringLiteral("Red, green and blue stacked to the same depth (star SNR), the deeper ones from fewer "
                                "of their sharpest good frames, so no channel is noisier than the others: ") +
                     FromStd(*matched)}});
        }
        entries.append(QVariantMap{
            {QStringLiteral("Kind"), QStringLiteral("Colour")},
            {QStringLiteral("Index"), static_cast<int>(i)},
            {QStringLiteral("Text"), targets.size() >= 2 && !option.Target.empty()
                                         ? FromStd(option.Target) + QStringLiteral(": ") + name
                                         : name},
            {QStringLiteral("Hint"), FromStd(option.Detail())},
            {QStringLiteral("Tooltip"), QStringLiteral("Made from the good frames of each filter")},
            {QStringLiteral("Enabled"), enabled},
            {QStringLiteral("SideButtons"), sides}});
    }
    return entries;
}

// Computes the options anew for the row selected now, so the index counts in that list and not in
// a stored copy of the menu.
void ColourPanel::MakeColour(int index, bool allFrames, bool matchSnr) {
    MakeOf(ColourOptionsForSelected(), index, allFrames, matchSnr);
}

// An index outside the list is ignored without a message. Both flags are overwritten on a copy, so
// the values they had in the option do not matter.
void ColourPanel::MakeOf(const std::vector<ColourPictureOption>& options, int index, bool allFrames, bool matchSnr) {
    if (index < 0 || static_cast<std::size_t>(index) >= options.size()) {
        return;
    }
    ColourPictureOption option = options[static_cast<std::size_t>(index)];
    option.AllFrames = allFrames;
    option.MatchRgbSnr = matchSnr;
    MakeColourPicture(option);
}

// Lists the pictures whose filter stacks are all in the store, across all targets. An option with
// rejected frames is tried twice, with the good frames and with all of them, and can give two
// entries, one or none. A single missing stack, say blue of red, green and blue, rules the variant
// out.
std::vector<ColourPanel::ReadyPicture> ColourPanel::ColourPicturesReady() const {
    StackStore* store = m_needs.Run.Entries.Stacks();
    if (store == nullptr) {
        return {};
    }
    std::vector<ReadyPicture> ready;
    for (const ColourPictureOption& option : ColourOptions()) {
        std::vector<ColourPictureOption> candidates{option};
        if (option.HasRejected()) {
            candidates.push_back(option);
            candidates.back().AllFrames = true;
        }
        for (const ColourPictureOption& candidate : candidates) {
            // Good frames and all frames are stored as separate stacks: the set number becomes the
            // suffix of the key, so one variant is never taken for the other.
            const int set = candidate.AllFrames ? ColourStackPlanning::AllFramesSet : 0;
            const bool stored = std::ranges::all_of(*candidate.Sessions, [&](const auto& role) {
                const SessionFacts& session = role.second;
                // The key needs the path of the session's first frame; a session without frames
                // gets an empty path rather than a read of front() on an empty list.
                const std::string first = session.Frames.empty() ? std::string() : session.Frames.front()->Path;
                return store->Find(StackEntries::StackKey(session.Key, first) + StackFrameSets::KeySuffix(set))
                    .has_value();
            });
            if (!stored) {
                continue;
            }
            // Palette, choice of frames and target must all agree, the target regardless of upper
            // and lower case.
            const bool shown = m_shown && m_shown->Palette == candidate.Palette &&
                               m_shown->AllFrames == candidate.AllFrames &&
                               QString::fromStdString(m_shown->Target)
                                       .compare(FromStd(candidate.Target), Qt::CaseInsensitive) == 0;
            ready.push_back({.Option = candidate, .Shown = shown});
        }
    }
    // Brings the entries of a target together. The sort has to be stable to keep the options in
    // their order within it, with good frames ahead of all frames.
    std::ranges::stable_sort(ready, {}, [](const ReadyPicture& picture) { return picture.Option.Target; });
    return ready;
}

QVariantList ColourPanel::ReadyMenu(bool showAll) const {
    QVariantList entries;
    const std::vector<ReadyPicture> ready = ColourPicturesReady();
    for (std::size_t i = 0; i < ready.size(); ++i) {
        const ColourPictureOption& option = ready[i].Option;
        // Put together from optional parts: a dot for the picture on screen, the target when
        // showAll asks for it, the name, and a note for the variant with all frames.
        const QString text = (ready[i].Shown ? QStringLiteral("● ") : QString()) +
                             (showAll && !option.Target.empty() ? FromStd(option.Target) + QStringLiteral(" · ")
                                                                : QString()) +
                             FromStd(option.Name()) + (option.AllFrames ? QStringLiteral(" · all frames") : QString());
        entries.append(QVariantMap{
            {QStringLiteral("Kind"), QStringLiteral("Colour")},
            {QStringLiteral("Index"), static_cast<int>(i)},
            {QStringLiteral("Text"), text},
            {QStringLiteral("Hint"), FromStd(option.Detail())},
            {QStringLiteral("Tooltip"), QStringLiteral("Combined from the stacks of its filters - nothing is stacked again")},
            {QStringLiteral("Palette"), FromStd(option.Name())},
            {QStringLiteral("Target"), FromStd(option.Target)},
            {QStringLiteral("AllFrames"), option.AllFrames},
            {QStringLiteral("Shown"), ready[i].Shown}});
    }
    return entries;
}

// Computes the list again, as ReadyMenu did, and takes the same route as any other picture,
// including the refusal while something else runs. A stack that was stored or removed in between
// shifts the places in the list.
void ColourPanel::MakeReady(int index) {
    const std::vector<ReadyPicture> ready = ColourPicturesReady();
    if (index >= 0 && static_cast<std::size_t>(index) < ready.size()) {
        MakeColourPicture(ready[static_cast<std::size_t>(index)].Option);
    }
}

QString ColourPanel::SuggestedFileName() const {
    if (!m_shown) {
        return {};
    }
    return FromStd(ColourPictureFile::FileStem(m_shown->Target, m_shown->Palette, m_shown->AllFrames)) +
           QStringLiteral(".jpg");
}

// Writes the shown picture in the background. Without a picture, or with a path of nothing but
// spaces, it does nothing; the trimming serves that test alone, and the path is used as given.
void ColourPanel::SaveColour(const QString& path) {
    if (!m_shown || path.trimmed().isEmpty()) {
        return;
    }
    const std::filesystem::path target(path.toStdString());
    const QString name = FromStd(target.filename().string());
    m_needs.Run.Status(QStringLiteral("Saving ") + name + QStringLiteral("..."), false);
    // A count and not a flag, since a second save can begin before the first has ended.
    ++m_saving;
    // The task owns a share of the picture, so showing another stack meanwhile does not disturb
    // the file being written.
    m_needs.Run.Runner.Start<bool>(
        [picture = m_shown, target](std::stop_token) {
            try {
                // The target's name decides: a format known to PictureFile is saved as a picture,
                // and anything else is written as FITS.
                if (PictureFile::FormatOf(target)) {
                    PictureFile::Save(picture->Image, target);
                } else {
                    ColourPictureFile::WriteFits(*picture, target, std::nullopt);
                }
            } catch (const std::exception& error) {
                // Wraps the error so that the status line can say what was being saved and where,
                // besides the cause.
                throw SaveFailure("the color picture", target, error);
            }
            return true;
        },
        [this, name](Outcome<bool> outcome) {
            // Counted down before the outcome is looked at, so a failed or cancelled save does not
            // leave the count standing. A cancelled one, neither a value nor a failure, gets no
            // message.
            --m_saving;
            if (outcome.HasValue()) {
                m_needs.Run.Status(QStringLiteral("Color picture saved as ") + name + QStringLiteral("."), false);
            } else if (outcome.IsFailed()) {
                m_needs.Run.Status(FromStd(outcome.Error()), true);
            }
        });
}

// An empty map stands for no picture, so the reader has to test for it before using a key.
QVariantMap ColourPanel::PictureMap() const {
    if (!m_shown) {
        return {};
    }
    return {{QStringLiteral("Palette"), FromStd(Palettes::Name(m_shown->Palette))},
            {QStringLiteral("Target"), FromStd(m_shown->Target)},
            {QStringLiteral("Caption"), FromStd(m_shown->Caption)},
            {QStringLiteral("Frames"), m_shown->Frames},
            {QStringLiteral("Width"), m_shown->Image.Width},
            {QStringLiteral("Height"), m_shown->Image.Height},
            {QStringLiteral("AllFrames"), m_shown->AllFrames}};
}

} // namespace halvorn::app
