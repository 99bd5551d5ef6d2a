#pragma once

#include "stores/StackStore.h"
#include "viewmodels/common/StatusReport.h"

#include "workflow/ColourPictureOption.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

class PanelState;
class AsyncRunner;
class SessionGroup;
class ShownStackPanel;
class StackEntries;
class StoredStacks;

// The stacks pop-up of the viewer's tool bar (`StacksList`): every stored stack the user can show, a row of
// frame-set segments per session, the target's stacks or all of them with a filter, and removing a stack (a saved
// one asks first, and only files the program itself wrote are ever deleted). The list and the headers it reads are
// built on the pool after each opening or store change; only the newest listing lands. UI thread.
class StacksListPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool IsOpen READ IsOpen NOTIFY OpenChanged)
    Q_PROPERTY(bool IsListing READ IsListing NOTIFY ListChanged)
    Q_PROPERTY(QString Heading READ Heading NOTIFY ListChanged)
    Q_PROPERTY(QString ModeText READ ModeText NOTIFY ListChanged)
    Q_PROPERTY(bool ModeVisible READ ModeVisible NOTIFY ListChanged)
    Q_PROPERTY(bool FilterVisible READ FilterVisible NOTIFY ListChanged)
    Q_PROPERTY(QString FilterText READ FilterText WRITE SetFilterText NOTIFY ListChanged)
    Q_PROPERTY(QString EmptyText READ EmptyText NOTIFY ListChanged)
    Q_PROPERTY(QVariantList Rows READ RowsList NOTIFY ListChanged)
    Q_PROPERTY(bool CanCompareSession READ CanCompareSession NOTIFY ListChanged)
    // The "COLOR PICTURES" entries: Text, Hint, Tooltip, Shown.
    Q_PROPERTY(QVariantList ColourRows READ ColourRowsList NOTIFY ListChanged)

public:
    struct Needs {
        AsyncRunner& Runner;
        StatusReport Status;
        StackEntries& Entries;
        ShownStackPanel& Shown;
        StoredStacks& Stored;
        std::function<std::vector<SessionGroup*>()> Sessions; // the scan's sessions
        // The selected session, and whether the stack card's run goes.
        const PanelState& State;
        std::function<int()> KeptRecentStacks;
        // Puts the session's row on screen before its stack is shown; false when it has none.
        std::function<bool(SessionGroup*)> SelectSession;
        std::function<void()> OpenComparison;
        // The colour pictures that can be made from stored stacks alone, each with whether it is on screen, and
        // making one.
        std::function<std::vector<std::pair<ColourPictureOption, bool>>()> ReadyColours{};
        std::function<void(const ColourPictureOption&)> MakeColour{};
    };
    // A colour picture the pop-up offers, as drawn.
    struct ColourRow {
        ColourPictureOption Option{};
        QString Text{};
        QString Hint{};
        bool Shown = false;
    };

    // One stored stack of the list.
    struct Item {
        SessionGroup* Session = nullptr; // compared by identity; none for a stack nothing scanned belongs to
        int Set = 0;
        StackEntry Entry{};
        QString Target{};
        QString Title{};
        QString Detail{};
        bool Shown = false;
        QString Integration{};
        std::optional<double> RotationDeg{};

        bool operator==(const Item&) const = default;
        std::string ToString() const;
    };

    // One session's line of the pop-up, as drawn.
    struct Segment {
        QString Text{};
        bool Checked = false;
        QString Tip{};
        QString Key{};
        QString RemoveText{};

        bool operator==(const Segment&) const = default;
    };
    struct Row {
        QString HeaderTarget{}; // a target heading above the row; empty: none
        int HeaderCount = 0;
        bool Indented = false;
        QString Title{};
        QString Facts{};
        std::vector<Segment> Segments{};
        QString Confirm{}; // "Delete the saved file of …?" under the row; empty: none

        bool operator==(const Row&) const = default;
    };

    StacksListPanel(Needs needs, QObject* parent = nullptr);
    ~StacksListPanel() override;

    // Opens the pop-up afresh (the target's stacks, or all when it has none) and lists the stacks on the pool.
    Q_INVOKABLE void Open();
    Q_INVOKABLE void Close();
    // The store changed: the open list is read again.
    void Refresh();
    Q_INVOKABLE void ToggleMode();
    // Shows the stack of a segment and closes the pop-up.
    Q_INVOKABLE void ShowItem(const QString& key);
    // Shows a stored stack from elsewhere (the rail's list): with its session's row selected first when the stack
    // is one of a scanned session's, with the nights it joins when it is a stack of several nights of scanned
    // sessions, else on its own. Nothing while a stack is being made.
    void ShowStored(const StackEntry& entry);
    // A saved stack asks before its file goes; any other is removed at once.
    Q_INVOKABLE void AskRemove(const QString& key);
    Q_INVOKABLE void ConfirmDelete();
    Q_INVOKABLE void KeepFile();
    Q_INVOKABLE void CompareSession();

    // Drops the stack's row and, when the program wrote the file, the file; true when the file was deleted.
    bool RemoveStack(const Item& item);

    bool IsOpen() const { return m_open; }
    bool IsListing() const { return m_asked != m_landed; }
    const std::vector<Item>& AllStacks() const { return m_all; }
    const QString& Heading() const { return m_heading; }
    QString ModeText() const;
    bool ModeVisible() const { return m_targetHasStacks; }
    bool FilterVisible() const { return m_showAll && !m_all.empty(); }
    const QString& FilterText() const { return m_filter; }
    void SetFilterText(const QString& text);
    const QString& EmptyText() const { return m_empty; }
    const std::vector<Row>& Rows() const { return m_rows; }
    QVariantList RowsList() const;
    bool CanCompareSession() const;
    bool ShowAll() const { return m_showAll; }
    const std::vector<ColourRow>& ColourRows() const { return m_colours; }
    QVariantList ColourRowsList() const;
    // Makes the colour picture of that row; the pop-up closes.
    Q_INVOKABLE void MakeColour(int index);

    // "90 s", "2 min", "1 h 30 min": an exposure time as the lists write it.
    static QString Duration(double seconds);
    // Only a regular file directly in the store's temporary folder, or a "*_stack.fits" in a "Stacks" folder,
    // was written by the program and may be deleted with its row.
    static bool MayDeleteFile(const std::filesystem::path& file, const std::filesystem::path& temporaryDirectory);

signals:
    void OpenChanged();
    void ListChanged();

private:
    class Facts;
    void Land(std::vector<Item> items);
    void Rebuild();
    const Item* Find(const QString& key) const;
    // The session is still one of the scan's (or a join this list made): items outlive a new scan.
    bool IsLive(const SessionGroup* session) const;
    // The session joining the nights of one target and filter: the one made before for the same nights, else a
    // new one this list keeps.
    SessionGroup* JoinedNights(const std::vector<SessionGroup*>& members);

    Needs m_needs;
    bool m_open = false;
    bool m_showAll = false;
    bool m_targetHasStacks = false;
    bool m_modeFromList = false; // the first listing after opening picks the mode
    QString m_target;
    QString m_filter;
    std::optional<std::string> m_pendingDelete;
    std::vector<Item> m_all;
    std::vector<Row> m_rows;
    std::vector<ColourRow> m_colours;
    QString m_heading;
    QString m_empty;
    std::map<std::string, SessionGroup*> m_nights; // the all-nights sessions made for the list, by key
    int m_asked = 0;
    int m_landed = 0;
    std::shared_ptr<Facts> m_facts;
    std::shared_ptr<bool> m_alive;
};

} // namespace halvorn::app
