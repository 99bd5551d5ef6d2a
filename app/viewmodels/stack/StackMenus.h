#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

namespace halvorn::app {

class SessionGroup;

// The stack entries of the window's menus, as lists either menu builder shows: the frame menu's and the rail's
// session menu's. Each entry says what it does (the frame set, the session, or the good-and-all action); the menu
// calls the stack card with it. UI thread.
class StackMenus {
public:
    enum class Act {
        OpenSet,     // the stack card with the frame set (none: the card chooses)
        OpenNights,  // the stack card for the joined nights session with the frame set
        GoodAndAll,  // the good frames and all frames stacked, then compared
        Note,        // a muted line, no action
        Separator,
        Overflow,   // a muted line saying how many session rows were left out
        ShowNights, // the stored stack of the joined nights session shown
        CompareStacks, // the session's stored stacks put on screen side by side
    };

    struct Entry {
        Act What = Act::Note;
        QString Text{};
        QString Hint{};
        QString Tip{};
        bool Enabled = true;
        int Set = -1;                     // -1: the card picks
        SessionGroup* Session = nullptr;  // the session the entry acts on
        std::vector<Entry> SideButtons{}; // "All frames", "Good + all" beside a session row

        bool operator==(const Entry& other) const;
    };

    // What the frame menu's stack entries are made from: the frame is a light frame that could be read, the rows
    // acted on when it is one of two or more selected (else 0), viewer mode, its filter and target.
    struct FrameFacts {
        bool Judgeable = false;
        int SelectedCount = 0;
        bool ViewerMode = false;
        QString Filter{};
        QString Target{};
    };
    // The chosen frames when the row is one of two or more selected, and in viewer mode all frames of its filter
    // and target in its folder; disabled while a stack runs.
    static std::vector<Entry> FrameEntries(const FrameFacts& facts, bool stacking);

    // The rail menu's stack section for the sessions under a line: one session's sets and its good-and-all entry,
    // or per target and filter the nights together and each session. `joinNights` makes the session of several
    // nights (parented by the caller); `hasNightsStack` says whether such a session has a stored good-frames stack
    // (none: never), which its line's "Show" shows; `stackCount` how many stacks of a session are stored (none:
    // none), two of which offer to compare them.
    static std::vector<Entry> SessionEntries(const std::vector<SessionGroup*>& sessions, bool stacking,
                                             const std::function<SessionGroup*(std::vector<SessionGroup*>)>& joinNights,
                                             const std::function<bool(const SessionGroup&)>& hasNightsStack = {},
                                             const std::function<int(const SessionGroup&)>& stackCount = {});

    // The entries as QML reads them: What, Text, Hint, Tip, Enabled, Set, Session and SideButtons.
    static QVariantList ToVariant(const std::vector<Entry>& entries);

    // Usable light frames, and of those the measured good and rejected ones.
    struct Counts {
        int Usable = 0;
        int Good = 0;
        int Rejected = 0;
        bool Measured = false;
    };
    static Counts CountsOf(const SessionGroup& session);
};

} // namespace halvorn::app
