/*
 * Ties sessions to the stacks stored for them: it composes the keys stacks are filed under, looks
 * entries up by key or by file, and works out what a stored stack shows. Each lookup goes through
 * Stacks(), which gives null without a usable database, so a missing store reads as no stack
 * found. A full key is the session's part followed by the frame set's suffix, and ParseStackEntry
 * takes it apart again in the reverse order. Refreshing the cards and pruning run as work on the
 * runner, and their completions write the members that the getters read.
 */
#include "viewmodels/stack/StackEntries.h"

#include "catalog/TargetCleanser.h"
#include "common/ReaderErrors.h"
#include "grading/SessionRules.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "stores/MasterLibrary.h"
#include "stores/NightMastersStore.h"
#include "stores/ScanDatabaseError.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/FileNameChars.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/RecentStackCards.h"

#include <QStringList>

#include <algorithm>

#include <system_error>

namespace halvorn::app {
namespace {

// Stands between the fields of a key, and is also the last character of both prefixes below, so a
// session key that merely begins with the letters "all" is not taken for an all-nights one.
constexpr char SessionMark = '\x1f';
constexpr std::string_view AllNightsPrefix = "all\x1f";
constexpr std::string_view ColourPrefix = "color\x1f";
// The stored stacks a file is looked for among, newest first: more than any list of them shows.
constexpr int FilesSearched = 1000;

std::string Utf8(const QString& text) {
    return text.toStdString();
}

std::optional<int> IntegerCard(const FitsImage& header, const char* keyword) {
    const auto value = header.GetDouble({keyword});
    if (!value || *value != static_cast<int>(*value)) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

std::string Card(const FitsImage& header, const char* keyword) {
    const auto found = header.Header.find(keyword);
    return found == header.Header.end() ? std::string() : QString::fromStdString(found->second).trimmed().toStdString();
}

// With `dropEmpty` false the parts keep their positions: "a", mark, mark, "b" gives three parts
// with an empty one in the middle, and two parts when it is true. A text without the mark comes
// back whole as the single part.
std::vector<std::string> Split(const std::string& text, char mark, bool dropEmpty) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(mark, start);
        std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dropEmpty || !part.empty()) {
            parts.push_back(std::move(part));
        }
        // Tested only after the part was stored, so the text behind the last mark is not lost.
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

} // namespace

namespace {

// A store of the scan database, or none while the database refuses it: it is asked for again at the next use, and
// until then its stacks or masters are neither found nor kept.
template <typename Store, typename... Args> std::unique_ptr<Store> Opened(const Args&... args) {
    // Only the database's own refusal becomes null; any other exception goes on to whoever asked
    // for the store.
    try {
        return std::make_unique<Store>(args...);
    } catch (const ScanDatabaseError&) {
        return nullptr;
    }
}

} // namespace

StackEntries::StackEntries(AsyncRunner& runner, std::optional<std::filesystem::path> database,
                           std::filesystem::path temporaryDirectory, QObject* parent)
    : QObject(parent), m_runner(runner), m_database(std::move(database)),
      m_temporary(std::move(temporaryDirectory)) {
    // Without a database the three openings stay empty and the accessors below answer null. The
    // factories hold their own copies of the paths, so making a store on another thread never
    // reads this object's members.
    if (m_database) {
        m_stacks.emplace(m_runner, [database = *m_database, temporary = m_temporary] {
            return Opened<StackStore>(database, temporary);
        });
        m_library.emplace(m_runner, [database = *m_database] { return Opened<MasterLibrary>(database); });
        m_nightMasters.emplace(m_runner, [database = *m_database] { return Opened<NightMastersStore>(database); });
    }
}

// Defined here rather than in the header, where the card type is only forward declared: destroying
// the vector of cards needs its full definition.
StackEntries::~StackEntries() = default;

// Null has two causes, no database at all or a store that is not open, and callers treat both
// alike. The pointer belongs to m_stacks, so nobody else may delete it.
StackStore* StackEntries::Stacks() {
    return m_stacks ? m_stacks->Get() : nullptr;
}

MasterLibrary* StackEntries::Library() {
    return m_library ? m_library->Get() : nullptr;
}

NightMastersStore* StackEntries::NightMasters() {
    return m_nightMasters ? m_nightMasters->Get() : nullptr;
}

// A stored session's key is used unchanged, with no folder added. Any other session is told apart
// by the folder of its first frame too, so the same target and night in two folders gives two
// stacks.
std::string StackEntries::StackKey(const SessionGroup& session) {
    if (session.IsStored()) {
        return Utf8(session.Key());
    }
    return StackKey(Utf8(session.Key()), session.Frames().empty() ? std::string() : session.Frames().front()->Result().Path);
}

// An all-nights key gets no folder, since its frames need not share one. For any other key K and
// the frame "/data/m31/l1.fits" the result is K, the mark and "/data/m31"; with an empty path it
// ends in the mark.
std::string StackEntries::StackKey(const std::string& sessionKey, const std::string& firstFramePath) {
    if (sessionKey.starts_with(AllNightsPrefix)) {
        return sessionKey;
    }
    return sessionKey + SessionMark + std::filesystem::path(firstFramePath).parent_path().string();
}

std::string StackEntries::StackKey(const SessionGroup& session, int set) {
    return StackKey(session) + StackFrameSets::KeySuffix(set);
}

std::optional<StackEntry> StackEntries::Newest(const std::vector<StackEntry>& entries) {
    std::optional<StackEntry> newest;
    for (const StackEntry& entry : entries) {
        // Strictly later, so that of two entries with the same Created the one met first stays.
        if (!newest || entry.Created > newest->Created) {
            newest = entry;
        }
    }
    return newest;
}

std::optional<StackEntry> StackEntries::EntryOf(const SessionGroup* session) {
    StackStore* store = Stacks();
    if (session == nullptr || store == nullptr) {
        return std::nullopt;
    }
    std::vector<StackEntry> found;
    // Goes through the sets in ascending order, which is what makes Newest settle a tie for the
    // lower set. The try stands inside the loop so that one failing row does not end the search.
    for (int set = 0; set < StackFrameSets::Count; ++set) {
        try {
            if (auto entry = store->Find(StackKey(*session, set))) {
                found.push_back(std::move(*entry));
            }
        } catch (const ScanDatabaseError&) {
            // An unreadable row is no stack to show; the others still count.
        }
    }
    return Newest(found);
}

// Takes the lowest set that has a stack, not the newest stack. With a count of 2 it asks for set
// 0, then set 1; a count of 0 or less finds nothing, and one above the number of sets is cut down
// to it. A set whose row cannot be read is passed over, so the next one becomes the anchor.
std::optional<StackEntry> StackEntries::AnchorOf(const SessionGroup& session, int count) {
    StackStore* store = Stacks();
    if (store == nullptr) {
        return std::nullopt;
    }
    for (int set = 0; set < std::min(count, static_cast<int>(StackFrameSets::Count)); ++set) {
        try {
            if (auto entry = store->Find(StackKey(session, set))) {
                return entry;
            }
        } catch (const ScanDatabaseError&) {
            // As in EntryOf.
        }
    }
    return std::nullopt;
}

std::optional<StackEntry> StackEntries::Find(const SessionGroup& session, int set) {
    return Find(StackKey(session, set));
}

std::optional<StackEntry> StackEntries::Find(const std::string& key) {
    StackStore* store = Stacks();
    if (store == nullptr || key.empty()) {
        return std::nullopt;
    }
    try {
        return store->Find(key);
    } catch (const ScanDatabaseError&) {
        return std::nullopt; // as in EntryOf
    }
}

std::optional<StackEntry> StackEntries::EntryOfFile(const std::filesystem::path& file) {
    StackStore* store = Stacks();
    if (store == nullptr) {
        return std::nullopt;
    }
    for (StackEntry& entry : store->Recent(FilesSearched)) {
        // Compares the files themselves, so a relative path or a link matches as well. The
        // overload with an error code makes a stack whose file is gone a plain mismatch instead of
        // an exception that would end the search.
        if (std::error_code error; std::filesystem::equivalent(entry.Path, file, error)) {
            return std::move(entry);
        }
    }
    return std::nullopt;
}

int StackEntries::StackCountOf(const SessionGroup* session) {
    StackStore* store = Stacks();
    if (session == nullptr || store == nullptr) {
        return 0;
    }
    int count = 0;
    for (int set = 0; set < StackFrameSets::Count; ++set) {
        try {
            count += store->Find(StackKey(*session, set)) ? 1 : 0;
        } catch (const ScanDatabaseError&) {
            // As in EntryOf.
        }
    }
    return count;
}

// A first frame given as a bare file name has no parent folder, and a session may have no frames:
// both end up in "./Stacks", relative to the working directory.
std::filesystem::path StackEntries::KeptDirectory(const SessionGroup& session) {
    std::filesystem::path folder;
    if (!session.Frames().empty()) {
        folder = std::filesystem::path(session.Frames().front()->Result().Path).parent_path();
    }
    return (folder.empty() ? std::filesystem::path(".") : folder) / "Stacks";
}

// Blank parts are left out before joining, so no doubled underscore appears: target "M31", no
// filter and night "2024-09-01" join to "M31_2024-09-01". When all three are blank the name starts
// with "stack".
std::string StackEntries::FriendlyStackName(const SessionGroup& session, int set) {
    QStringList parts;
    for (const QString& part : {session.Target(), session.Filter(), session.Night()}) {
        if (!part.trimmed().isEmpty()) {
            parts.append(part.trimmed());
        }
    }
    // Spaces make names awkward to type.
    const QString name = FileNameChars(parts.isEmpty() ? QStringLiteral("stack") : parts.join('_'), false);
    return Utf8(name) + StackFrameSets::FileSuffix(set) + "_stack.fits";
}

namespace {

// A session's stack keeps in its key the name its session was shown with (a correction the user made included);
// any other is named by its OBJECT card as the scan names a frame's.
std::string ShownTarget(const std::string& base, const std::string& object) {
    // Colour and all-nights keys do not have the six fields read below, so their target comes from
    // the OBJECT card.
    if (!base.starts_with(ColourPrefix) && !base.starts_with(AllNightsPrefix)) {
        // Instrument, target, filter, exposure, night and the frames' folder.
        const std::vector<std::string> parts = Split(base, SessionMark, false);
        // The split kept empty fields, so the target stays at index 1 even when the filter or
        // exposure is blank. A key with another number of fields, or with an empty target, falls
        // back to the card.
        if (parts.size() == 6 && !parts[1].empty()) {
            return parts[1];
        }
    }
    return TargetCleanser::Canonical(object);
}

} // namespace

// Tries three sources in turn and returns from the first that yields enough. The set is read from
// the whole key before the suffix is cut off, and it holds whichever source wins.
StackEntries::ParsedStack StackEntries::ParseStackEntry(const StackEntry& entry) {
    ParsedStack parsed{.Set = StackFrameSets::SetOfKey(entry.Key)};
    std::string base = entry.Key;
    // At most one suffix is removed; left on, it would remain part of the text that the splits
    // below work on.
    for (int set = 1; set < StackFrameSets::Count; ++set) {
        if (const std::string suffix = StackFrameSets::KeySuffix(set); base.ends_with(suffix)) {
            base.resize(base.size() - suffix.size());
            break;
        }
    }
    parsed.IsColour = base.starts_with(ColourPrefix);
    try {
        const FitsImage header = FitsReader::ReadHeaderOnly(entry.Path);
        parsed.Target = ShownTarget(base, Card(header, "OBJECT"));
        parsed.Filter = Card(header, "FILTER");
        // Named by its night as its frames' session is, not by the UTC date the time starts with.
        parsed.Date = SessionRules::NightOf(Card(header, "DATE-OBS"));
        // Missing cards count as two axes and one plane, thus as not colour. Three planes turn the
        // flag on, but nothing here turns it off again for a key with the colour prefix.
        const int axes = IntegerCard(header, "NAXIS").value_or(2);
        const int planes = IntegerCard(header, "NAXIS3").value_or(1);
        if (axes > 2 && planes == 3) {
            parsed.IsColour = true;
        }
        // A header that names neither target nor filter is not enough. The results built below
        // start anew, so of what was gathered so far only the set and the colour flag carry over,
        // not the date.
        if (!parsed.Target.empty() || !parsed.Filter.empty()) {
            return parsed;
        }
    } catch (const std::system_error&) {
        // An unreadable header: the key and then the file name tell what they can.
    } catch (const InvalidDataException&) {
    } catch (const NotSupportedException&) {
    }
    // Here empty fields are dropped, as only the first two parts count. A first part
    // "M31|Ha|2024-09-01" gives target, filter and date; with two pieces the date stays empty. A
    // part without '|' leads on to the file name.
    const std::vector<std::string> parts = Split(base, SessionMark, true);
    if (parts.size() >= 2) {
        if (parts[0] == "color") {
            const std::vector<std::string> pieces = Split(parts[1], '|', false);
            if (pieces.size() >= 2) {
                return {.Target = pieces[0], .Filter = pieces[1], .Date = {}, .Set = parsed.Set, .IsColour = true};
            }
        } else if (parts[0] != "all") {
            const std::vector<std::string> pieces = Split(parts[0], '|', false);
            if (pieces.size() >= 2) {
                return {.Target = pieces[0],
                        .Filter = pieces[1],
                        .Date = pieces.size() > 2 ? pieces[2] : std::string(),
                        .Set = parsed.Set,
                        .IsColour = parsed.IsColour};
            }
        }
    }
    // The last resort always yields something to show: "M31_stack.fits" gives the target
    // "M31_stack".
    return {.Target = std::filesystem::path(entry.Path).stem().string(),
            .Filter = {},
            .Date = {},
            .Set = parsed.Set,
            .IsColour = parsed.IsColour};
}

void StackEntries::RefreshRecentStacks(int keep) {
    const StackStore* store = Stacks();
    if (store == nullptr) {
        return;
    }
    // Numbers the request so that overlapping refreshes sort themselves out: if 1 and 2 are both
    // under way, the completion of 1 sees 2 in m_recentAsked and drops its cards, whichever ends
    // first.
    const int asked = ++m_recentAsked;
    m_runner.Start<std::vector<RecentStackCards::Parsed>>(
        [store, count = RecentStackCards::ReadCount(keep)](std::stop_token) {
            std::vector<RecentStackCards::Parsed> parsed;
            for (StackEntry& entry : store->Recent(count)) {
                // The facts must be taken before the entry is moved into the list on the next
                // line.
                StackEntries::ParsedStack facts = ParseStackEntry(entry);
                parsed.emplace_back(std::move(entry), std::move(facts));
            }
            return parsed;
        },
        [this, keep, asked](Outcome<std::vector<RecentStackCards::Parsed>> read) {
            if (asked != m_recentAsked) {
                return; // a later refresh was asked for: its cards are the ones to show
            }
            // Set before the outcome is looked at, so a failed read also ends the refresh and
            // IsRefreshingRecent() does not stay true.
            m_recentLanded = asked;
            if (!read.HasValue()) {
                return; // the cards stay: a store that cannot be read now may be read next time
            }
            m_recent = RecentStackCards::Build(std::move(read.Value()), keep);
            emit RecentStacksChanged();
        });
}

void StackEntries::PruneTemporary(int keep, std::function<void()> then) {
    const StackStore* store = Stacks();
    if (store == nullptr) {
        // Without a store `then` runs inside this very call, otherwise only after the pool's work,
        // so a caller must be ready for both.
        then();
        return;
    }
    m_pruning = true;
    m_runner.Start<StackStore::Pruned>(
        [store, keep](std::stop_token) { return store->PruneTemporary(keep, TemporaryMaxAgeDays); },
        [this, then = std::move(then)](Outcome<StackStore::Pruned> pruned) {
            // Cleared before anything else, so that it is false on each way out and already false
            // when `then` runs.
            m_pruning = false;
            // A cancelled pruning leaves the last result and error untouched and does not call
            // `then`.
            if (pruned.IsCancelled()) {
                return;
            }
            if (pruned.HasValue()) {
                m_pruned = pruned.Value();
                m_pruneError.clear();
            } else {
                m_pruneError = pruned.Error(); // the stacks stay as they were; the next start tries again
            }
            then();
        });
}

bool StackEntries::HasRecentStacks() const {
    return !m_recent.empty();
}

QVariantList StackEntries::RecentStacksList() const {
    QVariantList cards;
    for (const RecentStackCard& card : m_recent) {
        cards.append(card.ToVariant());
    }
    return cards;
}

} // namespace halvorn::app
