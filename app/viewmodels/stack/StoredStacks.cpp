/*
 * Puts stored stack files on screen and keeps the tabs that switch between a session's frame sets.
 * ShowEntry is the centre: the other show methods find a store entry and pass it on, and it either
 * takes the picture from a small cache or reads, aligns and draws the file on the pool, then lands
 * it through Display. Results come back later, so counters let only the newest request land, and a
 * weak reference to m_alive tells a landing whether this object still exists. Pictures and
 * alignment notes share the stack's key and are forgotten together.
 */
#include "viewmodels/stack/StoredStacks.h"

#include "common/ReaderErrors.h"
#include "pictures/FitsReader.h"
#include "sky/PlateSolution.h"
#include "stores/ScanDatabaseError.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/ScreenPictures.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StoredStackPreview.h"

#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <filesystem>
#include <limits>

namespace halvorn::app {
namespace {

constexpr std::size_t TabbedSets = 4; // good, all, rejected, chosen

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// Reads the header without the pixels, which is enough for a solution. A damaged, unsupported or
// unreachable file counts as having none; other exceptions pass through.
std::optional<PlateSolution> StoredStacks::SolutionOf(const std::string& path) {
    try {
        const FitsImage header = FitsReader::ReadHeaderOnly(path);
        return PlateSolution::FromFitsHeader(header.Header, header.Width, header.Height);
    } catch (const InvalidDataException&) {
    } catch (const NotSupportedException&) {
    } catch (const std::filesystem::filesystem_error&) {
    }
    return std::nullopt;
}

// What one finished read leaves in the cache. Entries are shared and held as const, so a change
// means putting a new copy in place, as RememberSolution does.
struct StoredStacks::Shown {
    QImage Picture{};
    std::optional<PlateSolution> Solution{};
    int Set = 0;
};

StoredStacks::StoredStacks(Needs needs, QObject* parent)
    : QObject(parent), m_needs(std::move(needs)), m_aligner(std::make_shared<StackAligner>()),
      m_alive(std::make_shared<bool>(true)) {
    // The start page a standalone stack closes onto shows the recent stacks as they are now.
    connect(&m_needs.Shown, &ShownStackPanel::StandaloneClosed, this, [this] {
        if (m_needs.StoreChanged) {
            m_needs.StoreChanged();
        }
    });
}

StoredStacks::~StoredStacks() = default;

// Drops the cached pictures and alignment records of every frame set of the key's session, so that
// the next ShowEntry reads the file again.
void StoredStacks::ForgetStackPictures(const std::string& key) {
    // The session's other sets may be drawn in this stack's grid: they are read and lined up anew too.
    const std::string suffix = StackFrameSets::KeySuffix(StackFrameSets::SetOfKey(key));
    // Cutting off the set's own suffix leaves the part all sets of the session share; the loop
    // adds each set's suffix to it in turn.
    const std::string session = key.substr(0, key.size() - suffix.size());
    for (int set = 0; set < StackFrameSets::Count; ++set) {
        const std::string sibling = session + StackFrameSets::KeySuffix(set);
        std::erase_if(m_pictures, [&](const auto& held) { return held.first == sibling; });
        m_alignments.erase(sibling);
    }
}

// Empty for a stack not read yet or forgotten since. The record outlives the picture's eviction
// from the cache, so a key may still have a note when its picture is gone.
QString StoredStacks::AlignNoteOf(const std::string& key) const {
    const auto found = m_alignments.find(key);
    return found != m_alignments.end() ? found->second.first : QString();
}

std::optional<std::string> StoredStacks::AnchorKeyOf(const std::string& key) const {
    const auto found = m_alignments.find(key);
    return found != m_alignments.end() ? found->second.second : std::nullopt;
}

// Hands the picture to the viewer and remembers its set under the session's key, where BackToStack
// looks it up. The joined nights take precedence over the selected session.
void StoredStacks::Display(const StackEntry& entry, const Shown& shown, SessionGroup* nights) {
    m_needs.Shown.DisplayStack(shown.Picture, shown.Solution, FromStd(entry.Caption), shown.Set, nights,
                               FromStd(entry.Key), entry.Frames);
    if (SessionGroup* session = nights != nullptr ? nights : m_needs.State.SelectedSession()) {
        m_lastShownSets[StackEntries::StackKey(*session)] = shown.Set;
    }
    if (m_needs.SetHasStack) {
        m_needs.SetHasStack(true);
    }
}

// The callback hears true once the stack is on screen and false when it cannot be shown. It is not
// called when the read is cancelled or overtaken by a later show.
void StoredStacks::ShowEntry(const StackEntry& entry, SessionGroup* nights, std::function<void(bool)> shown) {
    // Raised before the cache is searched, so that a cached picture also overtakes a read still
    // under way, which would otherwise land on top of it.
    const int generation = ++m_generation;
    const auto cached = std::ranges::find_if(m_pictures, [&](const auto& held) { return held.first == entry.Key; });
    if (cached != m_pictures.end()) {
        // Moving the entry to the back marks it as the latest used, since eviction takes from the
        // front. The pointer is copied first because erase destroys the held one.
        const auto picture = cached->second;
        m_pictures.erase(cached);
        m_pictures.emplace_back(entry.Key, picture);
        Display(entry, *m_pictures.back().second, nights);
        if (shown) {
            shown(true);
        }
        return;
    }
    // The error_code form does not throw: a path that cannot be checked counts as missing here.
    if (std::error_code error; !std::filesystem::exists(entry.Path, error)) {
        m_needs.Status(QStringLiteral("That stack file is no longer on disk."), true);
        if (shown) {
            shown(false);
        }
        return;
    }
    m_needs.Status(QStringLiteral("Reading the stack…"), false);
    // A count and not a flag, because an overtaken read goes on beside the new one.
    ++m_reading;
    emit ReadingChanged();
    struct Read {
        std::shared_ptr<const Shown> Stack{};
        QString AlignNote{};
        std::string Error{};
        bool Invalid = false; // the file is damaged, not unreachable
    };
    // Drawn in the grid of the session's stack of a lower frame set, so flipping through the sets does not jump.
    SessionGroup* session = nights != nullptr ? nights : m_needs.State.SelectedSession();
    const int set = StackFrameSets::SetOfKey(entry.Key);
    std::optional<StackEntry> anchor = session != nullptr ? m_needs.Entries.AnchorOf(*session, set) : std::nullopt;
    const bool full = m_needs.FullResolution && m_needs.FullResolution();
    // Remembered so that FollowViewerSize can tell whether the viewer's wish has changed since
    // this drawing.
    m_drawnFull = full;
    // The largest int sets no practical limit on the width, so the picture is not binned down.
    const int side = full ? std::numeric_limits<int>::max() : ShownSide;
    // The first function runs on the pool and works on copies of the entry and anchor; the second
    // takes its outcome and is the one that touches this object's state.
    m_needs.Runner.Start<Read>(
        [entry, anchor, side, aligner = m_aligner, night = &m_needs.Night](std::stop_token) {
            try {
                const FitsImage stack = FitsReader::Read(entry.Path);
                StackAlignment alignment;
                try {
                    alignment = aligner->AlignOf(entry, anchor, &stack);
                } catch (const InvalidDataException&) {
                    // An anchor that cannot be read is no fault of this stack: it is shown as made, and only
                    // a fault of its own file may cost it its row below.
                } catch (const NotSupportedException&) {
                } catch (const std::filesystem::filesystem_error&) {
                }
                auto shown = std::make_shared<Shown>();
                const auto transform = alignment.Aligned ? std::optional(alignment.Transform) : std::nullopt;
                shown->Picture = ScreenBitmap(StoredStackPreview::Render(stack, side, transform), *night);
                // A resampled picture has the anchor's pixel grid, so sky positions must come from
                // the anchor's header; the stack's own solution would point beside the stars. This
                // relies on Aligned being set only when there is an anchor.
                if (transform) {
                    shown->Solution = StoredStacks::SolutionOf(anchor->Path);
                } else {
                    shown->Solution = PlateSolution::FromFitsHeader(stack.Header, stack.Width, stack.Height);
                }
                shown->Set = StackEntries::ParseStackEntry(entry).Set;
                return Read{.Stack = std::move(shown), .AlignNote = alignment.Note};
            } catch (const InvalidDataException& error) {
                return Read{.Error = error.what(), .Invalid = true};
            } catch (const NotSupportedException& error) {
                return Read{.Error = error.what(), .Invalid = true};
            } catch (const std::filesystem::filesystem_error& error) {
                // Invalid stays false: the file may be readable again later, so its row must
                // survive.
                return Read{.Error = error.what()};
            }
        },
        [this, entry, nights, anchor, generation, shown = std::move(shown),
         alive = std::weak_ptr<bool>(m_alive)](Outcome<Read> outcome) {
            // Must come before any use of a member, as the object may have gone while the file was
            // read.
            if (alive.expired()) {
                return;
            }
            // Counted down before the generation check, since overtaken and failed reads end here
            // too; otherwise the panel would seem to read forever.
            --m_reading;
            emit ReadingChanged();
            if (generation != m_generation) {
                return; // a later show was asked for: the newest stays on screen
            }
            // Three cases end here: a cancelled read, which stays silent, a failure the runner
            // reports, and an error the read itself caught and returned as text.
            if (!outcome.HasValue() || !outcome.Value().Stack) {
                const std::string error = outcome.HasValue() ? outcome.Value().Error : outcome.Error();
                if (outcome.IsCancelled()) {
                    return;
                }
                m_needs.Status(QStringLiteral("Could not read the stack: ") + FromStd(error), true);
                // Only a damaged file loses its row; a disk that is away keeps it for later. The file stays.
                if (outcome.HasValue() && outcome.Value().Invalid) {
                    if (StackStore* store = m_needs.Entries.Stacks()) {
                        try {
                            // If the store refuses, the row simply stays, and the message above
                            // has already been given.
                            store->Remove(entry.Key);
                        } catch (const ScanDatabaseError&) {
                        }
                    }
                }
                if (m_needs.SetHasStack) {
                    m_needs.SetHasStack(false);
                }
                if (shown) {
                    shown(false);
                }
                return;
            }
            // A stack that is its own anchor gets no anchor key, so AnchorKeyOf names only a
            // different stack.
            m_alignments[entry.Key] = {outcome.Value().AlignNote,
                                       anchor && anchor->Key != entry.Key ? std::optional(anchor->Key) : std::nullopt};
            // No duplicate can arise: the key was not cached when this read began, and only the
            // newest read gets this far.
            m_pictures.emplace_back(entry.Key, outcome.Value().Stack);
            // The new picture is at the back, so the ones unused for longest go first. A lowered
            // limit may drop several at once.
            while (m_pictures.size() > PicturesKept()) {
                m_pictures.pop_front();
            }
            Display(entry, *outcome.Value().Stack, nights);
            m_needs.Status(QStringLiteral("Stack shown."), false);
            if (shown) {
                shown(true);
            }
        });
}

// Gives a held picture a solution found after it was read, so that showing it again from the cache
// brings the solution along. The picture is not redrawn, and a key not held changes nothing.
void StoredStacks::RememberSolution(const std::string& key, const PlateSolution& solution) {
    for (auto& [held, picture] : m_pictures) {
        if (held == key) {
            auto solved = std::make_shared<Shown>(*picture);
            solved->Solution = solution;
            picture = std::move(solved);
        }
    }
}

// Asked at each landing, so a switch to full resolution trims the cache when the next read lands.
std::size_t StoredStacks::PicturesKept() const {
    return m_needs.FullResolution && m_needs.FullResolution() ? KeptFullPictures : KeptPictures;
}

void StoredStacks::ShowNightsStack(SessionGroup* nights) {
    if (nights == nullptr || m_needs.State.StackCardRunning()) {
        return;
    }
    if (const auto entry = m_needs.Entries.Find(*nights, StackFrameSets::Good)) {
        ShowEntry(*entry, nights);
        return;
    }
    m_needs.Status(QStringLiteral("No ") + StackFrameSets::Noun(StackFrameSets::Good) +
                       " stack yet. Right-click the session to make one.",
                   true);
}

// Redraws the shown stack when the viewer changes between full and reduced resolution; without a
// change it does nothing.
void StoredStacks::FollowViewerSize() {
    const bool full = m_needs.FullResolution && m_needs.FullResolution();
    if (full == m_drawnFull) {
        return;
    }
    // Noted before the early returns below, so that a switch made with no stack on screen is not
    // taken for a new one later.
    m_drawnFull = full;
    // A colour picture is drawn by what made it; a stack being made is drawn by its run.
    if (!m_needs.Shown.StackShown() || m_needs.Shown.ShowingColour() || m_needs.State.StackCardRunning()) {
        return;
    }
    SessionGroup* session = m_needs.Shown.ShownStackSession();
    StackStore* store = m_needs.Entries.Stacks();
    if (session == nullptr || store == nullptr) {
        return;
    }
    emit StackSetChosen(); // blinking gives way to the redrawn stack
    // Without this ShowEntry would find the cached picture and show it at the old size.
    ForgetStackPictures(StackEntries::StackKey(*session));
    if (const auto entry = store->Find(StackEntries::StackKey(*session, m_needs.Shown.ShownStackSet()))) {
        // A session whose key is itself a stack key is passed on as joined nights; for others
        // ShowEntry falls back on the selected session.
        ShowEntry(*entry, session->KeyIsStackKey() ? session : nullptr);
    }
}

// Tries the set last shown for the selected session, then the entry EntryOf picks. When neither
// gives a stack, the viewer is told there is none.
void StoredStacks::BackToStack() {
    SessionGroup* session = m_needs.State.SelectedSession();
    StackStore* store = m_needs.Entries.Stacks();
    if (session == nullptr || store == nullptr) {
        if (m_needs.SetHasStack) {
            m_needs.SetHasStack(false);
        }
        return;
    }
    std::optional<StackEntry> entry;
    if (const auto last = m_lastShownSets.find(StackEntries::StackKey(*session)); last != m_lastShownSets.end()) {
        entry = store->Find(StackEntries::StackKey(*session, last->second));
    }
    if (!entry) {
        entry = m_needs.Entries.EntryOf(session);
    }
    if (!entry) {
        if (m_needs.SetHasStack) {
            m_needs.SetHasStack(false);
        }
        return;
    }
    ShowEntry(*entry);
}

void StoredStacks::SelectStackSet(const QString& text) {
    bool number = false;
    const int set = text.trimmed().toInt(&number);
    // A text that is no number gives 0, itself a valid set, so the flag has to be checked as well:
    // "x" is refused while " 2 " selects set 2.
    if (!number || set < 0 || set >= StackFrameSets::Count) {
        return;
    }
    SessionGroup* session = m_needs.Shown.ShownStackSession();
    StackStore* store = m_needs.Entries.Stacks();
    if (session == nullptr || store == nullptr) {
        return;
    }
    emit StackSetChosen();
    if (const auto entry = store->Find(StackEntries::StackKey(*session, set))) {
        ShowEntry(*entry, session->KeyIsStackKey() ? session : nullptr);
        return;
    }
    m_needs.Status(QStringLiteral("No ") + StackFrameSets::Noun(set) + " stack yet. Right-click the session to make one.",
                   true);
}

void StoredStacks::RefreshStackTabs() {
    // Raised even when there is no session, so that tabs still being read for an earlier one
    // cannot land afterwards.
    const int asked = ++m_tabsAsked;
    const SessionGroup* session = m_needs.Shown.ShownStackSession();
    StackStore* store = m_needs.Entries.Stacks();
    std::vector<std::string> keys;
    if (session != nullptr && store != nullptr) {
        for (int set = 0; set < static_cast<int>(TabbedSets); ++set) {
            keys.push_back(StackEntries::StackKey(*session, set));
        }
    }
    // The rows are read on the pool: each look-up opens the scan database, which a stack being recorded may hold.
    // Only the newest refresh lands.
    m_needs.Runner.Start<std::vector<std::optional<int>>>(
        [store, keys = std::move(keys)](std::stop_token) {
            // Always one place per tab, even with no keys, because ShowTabs indexes them all;
            // places left empty become "none" tabs.
            std::vector<std::optional<int>> frames(TabbedSets);
            for (std::size_t set = 0; set < keys.size(); ++set) {
                try {
                    if (const auto entry = store->Find(keys[set])) {
                        frames[set] = entry->Frames;
                    }
                } catch (const ScanDatabaseError&) {
                    // A row that cannot be read is no stack to switch to.
                }
            }
            return frames;
        },
        [this, asked, alive = std::weak_ptr<bool>(m_alive)](Outcome<std::vector<std::optional<int>>> outcome) {
            if (alive.expired() || asked != m_tabsAsked || !outcome.HasValue()) {
                return;
            }
            ShowTabs(outcome.Value());
        });
}

// Builds the tabs from the frame counts, indexed by set. A set with 12 frames reads " · 12" after
// its name.
void StoredStacks::ShowTabs(const std::vector<std::optional<int>>& frames) {
    std::vector<Tab> tabs;
    std::vector<int> existing;
    for (int set = 0; set < static_cast<int>(TabbedSets); ++set) {
        const std::optional<int> entry = frames[static_cast<std::size_t>(set)];
        const QString name = StackFrameSets::ShortName(set);
        tabs.push_back({.Text = name + (entry ? QStringLiteral(" · %1").arg(*entry) : QStringLiteral(" · none")),
                        .Set = set,
                        .Exists = entry.has_value(),
                        .IsShown = entry && m_needs.Shown.StackShown() && m_needs.Shown.ShownStackSet() == set});
        if (entry) {
            existing.push_back(set);
        }
    }
    const bool canBlink = existing.size() > 1;
    int a = m_blinkA;
    int b = m_blinkB;
    const auto exists = [&](int set) { return std::ranges::find(existing, set) != existing.end(); };
    // Keeps the chosen pair while both stacks exist. With the pair 0 and 1 but stacks only for 0
    // and 2, it becomes 0 and 2; with fewer than two stacks it is left alone and blinking is off.
    if ((!exists(a) || !exists(b) || a == b) && existing.size() >= 2) {
        a = existing[0];
        b = existing[1];
    }
    // The signal goes out only on a real change, so a refresh that finds the same tabs does not
    // disturb the view.
    if (tabs != m_tabs || canBlink != m_canBlink || a != m_blinkA || b != m_blinkB) {
        m_tabs = std::move(tabs);
        m_canBlink = canBlink;
        m_blinkA = a;
        m_blinkB = b;
        emit TabsChanged();
    }
}

// Checks only that both are frame sets, not that they have stacks; the next ShowTabs replaces a
// pair that cannot blink if two stacks exist.
void StoredStacks::SetBlinkPair(int a, int b) {
    const auto valid = [](int set) { return set >= 0 && set < StackFrameSets::Count; };
    if (!valid(a) || !valid(b) || (a == m_blinkA && b == m_blinkB)) {
        return;
    }
    m_blinkA = a;
    m_blinkB = b;
    emit TabsChanged();
}

QVariantList StoredStacks::StackTabsList() const {
    QVariantList list;
    for (const Tab& tab : m_tabs) {
        list.append(QVariantMap{{QStringLiteral("Text"), tab.Text},
                                {QStringLiteral("Set"), tab.Set},
                                {QStringLiteral("Exists"), tab.Exists},
                                {QStringLiteral("IsShown"), tab.IsShown}});
    }
    return list;
}

} // namespace halvorn::app
