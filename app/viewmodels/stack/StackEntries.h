#pragma once

#include "stores/StackStore.h"
#include "viewmodels/common/StoreOpening.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace halvorn::app {

class AsyncRunner;
class MasterLibrary;
class NightMastersStore;
struct RecentStackCard;
class SessionGroup;

// The stacks the program made, as the window finds them: the stack key of a session and frame set, the newest
// stack of a session, where kept stacks go and what they are called, and the facts a stored stack's card shows.
// The stack store, the master library and the night masters are made on the pool over the scan database as the
// entries are made (none without one): a store's first making creates its table, a wait for the disk. UI thread.
class StackEntries final : public QObject {
    Q_OBJECT
    // The newest stored stacks as cards (colour pictures first); their headers are read off the UI thread.
    Q_PROPERTY(QVariantList RecentStacks READ RecentStacksList NOTIFY RecentStacksChanged)
    Q_PROPERTY(bool HasRecentStacks READ HasRecentStacks NOTIFY RecentStacksChanged)

public:
    // Target, filter and night of a stored stack, its frame set and whether it is a colour picture.
    struct ParsedStack {
        std::string Target{};
        std::string Filter{};
        std::string Date{}; // the night ("yyyy-MM-dd", the evening's date) its frames were taken, or ""
        int Set = 0;
        bool IsColour = false;

        bool operator==(const ParsedStack&) const = default;
    };

    // `database` is the scan database's file (none when it could not be opened); temporary stacks go to
    // `temporaryDirectory`.
    StackEntries(AsyncRunner& runner, std::optional<std::filesystem::path> database,
                 std::filesystem::path temporaryDirectory, QObject* parent = nullptr);
    ~StackEntries() override;

    // None without a scan database.
    StackStore* Stacks();
    MasterLibrary* Library();
    // The masters chosen per night; none without a scan database.
    NightMastersStore* NightMasters();

    // An all-nights session's own key; any other session's key, U+001F and the folder of its first frame.
    static std::string StackKey(const SessionGroup& session);
    // The same from a session's key and the path of its first frame ("" without frames).
    static std::string StackKey(const std::string& sessionKey, const std::string& firstFramePath);
    static std::string StackKey(const SessionGroup& session, int set);
    // The newest stored stack of the session over its five frame sets; the lower set on a tie.
    std::optional<StackEntry> EntryOf(const SessionGroup* session);
    // The first stored stack among the session's frame sets 0 to count - 1: the grid its higher sets are drawn in.
    std::optional<StackEntry> AnchorOf(const SessionGroup& session, int count);
    // The session's stored stack of a frame set; none without one, or when the store cannot be read.
    std::optional<StackEntry> Find(const SessionGroup& session, int set);
    // The stored stack of a stack key; none without one (or an empty key), or when the store cannot be read.
    std::optional<StackEntry> Find(const std::string& key);
    // The stored stack whose file this is (the same file by any path to it); none when no stored stack names it.
    std::optional<StackEntry> EntryOfFile(const std::filesystem::path& file);
    // How many of the session's five frame sets have a stored stack.
    int StackCountOf(const SessionGroup* session);
    // The "Stacks" folder beside the session's first frame.
    static std::filesystem::path KeptDirectory(const SessionGroup& session);
    // "NGC_7000_Ha_2024-09-01_all_stack.fits": target, filter and night, with nothing a file name may not hold.
    static std::string FriendlyStackName(const SessionGroup& session, int set);
    // The facts a card shows, from the stack file's header, else its key, else its file name. The target is named
    // as the targets and sessions name it: a session's stack by the name in its key, any other by its OBJECT card
    // cleaned as a frame's is ("M 94" is "M94"); the date is the night's.
    static ParsedStack ParseStackEntry(const StackEntry& entry);
    // Newest of several entries: the latest Created, the earlier in the list on a tie.
    static std::optional<StackEntry> Newest(const std::vector<StackEntry>& entries);

    // Reads the newest stored stacks and their headers on the pool, then replaces the cards with `keep` of them;
    // the cards stay as they are without a store.
    void RefreshRecentStacks(int keep);
    const std::vector<RecentStackCard>& RecentStacks() const { return m_recent; }
    QVariantList RecentStacksList() const;
    bool HasRecentStacks() const;
    // A refresh is under way; only the last one asked for lands.
    bool IsRefreshingRecent() const { return m_recentAsked != m_recentLanded; }

    // A temporary stack older than this many days is dropped, whatever the count kept.
    static constexpr int TemporaryMaxAgeDays = 30;
    // Keeps the `keep` newest temporary stacks not older than TemporaryMaxAgeDays (rows and files), on the pool,
    // then calls `then` on the UI thread, also when the store could not be pruned; without a store `then` at once.
    void PruneTemporary(int keep, std::function<void()> then);
    bool IsPruning() const { return m_pruning; }
    // What the last pruning dropped, or why it failed; none before one ended.
    const std::optional<StackStore::Pruned>& LastPruned() const { return m_pruned; }
    const std::string& PruneError() const { return m_pruneError; }

signals:
    void RecentStacksChanged();

private:
    AsyncRunner& m_runner;
    std::vector<RecentStackCard> m_recent;
    std::optional<StackStore::Pruned> m_pruned;
    std::string m_pruneError;
    bool m_pruning = false;
    int m_recentAsked = 0;
    int m_recentLanded = 0;
    std::optional<std::filesystem::path> m_database;
    std::filesystem::path m_temporary;
    std::optional<StoreOpening<StackStore>> m_stacks;
    std::optional<StoreOpening<MasterLibrary>> m_library;
    std::optional<StoreOpening<NightMastersStore>> m_nightMasters;
};

} // namespace halvorn::app
