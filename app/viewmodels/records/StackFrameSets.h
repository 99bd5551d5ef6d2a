#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <string>
#include <vector>

namespace halvorn::app {

class FrameRow;
class SessionGroup;

// Which frames of a session a stack takes. A frame set is 0-4: the good frames, good and rejected, the rejected
// ones, the frames selected in the list ("chosen") and every frame matching the clicked one ("matched"). Each set
// has the suffix that makes its stack key from the session's key, a noun for texts and a file-name suffix. The
// functions choose the frames and word the card's summary; they read the rows only. UI thread.
class StackFrameSets {
public:
    static constexpr int Good = 0;
    static constexpr int All = 1;
    static constexpr int Rejected = 2;
    static constexpr int Chosen = 3;
    static constexpr int Matched = 4;
    static constexpr int Count = 5;
    // More frames than this make a stack of one night slow for little gain: the sharpest are taken.
    static constexpr int SessionCap = 60;
    // The same for a stack of every night of a rig, target and filter.
    static constexpr int AllNightsCap = 150;

    // The cap of a session's stack: AllNightsCap for a session of all nights, else SessionCap.
    static int StackCap(const SessionGroup& session);
    // The same by the number of nights a stack joins.
    static int StackCap(int nightCount);

    // U+001E then "all", "bad", "chosen", "matched"; nothing for the good frames.
    static std::string KeySuffix(int set);
    static QString Noun(int set);
    // "Good", "All", "Rejected", "Chosen", "Matched": the tabs' and the bars' names.
    static QString ShortName(int set);
    // "GOOD FRAMES", "ALL FRAMES", "REJECTED ONLY", "CHOSEN FRAMES", "MATCHED FRAMES": headings over a stack.
    static QString Title(int set);
    // "_all", "_rejected", "_chosen", "_matched"; nothing for the good frames.
    static std::string FileSuffix(int set);
    // "Good frames", "All frames", ...: the card's choices.
    static QStringList Names();
    // The set a stack key ends with; 0 when it ends with no suffix.
    static int SetOfKey(const std::string& key);

    // A session's frames by verdict, the good and rejected lists capped to their sharpest.
    struct ByVerdict {
        std::vector<FrameRow*> Chosen{};
        std::vector<FrameRow*> Good{};
        std::vector<FrameRow*> Rejected{};
        int GoodTotal = 0;
        int RejectedTotal = 0;
    };
    static ByVerdict FramesByVerdict(const std::vector<FrameRow*>& sessionFrames, int set, int cap);
    // A session's frames by verdict, capped by its StackCap.
    static ByVerdict FramesByVerdict(const SessionGroup& session, int set);

    // The file names of the frames a stored stack of set 0-2 used, sorted: the set's frames less those its caption
    // lists as left out. Empty when that does not come to the stack's count of frames (the verdicts changed since,
    // or the set was capped), and for sets 3 and 4, whose frames are not kept.
    static std::vector<std::string> UsedFrameNames(const SessionGroup& session, int set, const std::string& caption,
                                                   int usedFrames);

    // What the card takes and says: the frames in path order and the summary line.
    struct Choice {
        std::vector<FrameRow*> Frames{};
        QString Summary{};
    };
    // Sets 0-2 of a session's frames, the good and rejected ones capped to `cap`.
    static Choice OfSession(const std::vector<FrameRow*>& sessionFrames, const QString& sessionLabel, int set, int cap);
    // The same for a session, capped by its StackCap.
    static Choice OfSession(const SessionGroup& session, int set);
    // Sets 3 and 4 from the clicked row: the chosen paths (set 3) or every row matching the clicked frame's filter,
    // target and folder (set 4), of the clicked frame's size.
    static Choice OfChosen(const std::vector<FrameRow*>& allRows, const std::vector<std::string>& chosenPaths,
                           const FrameRow& clicked, int set);

    // The sort key that puts the sharpest frames first and unmeasured ones last.
    static double SharpnessKey(const FrameRow& row);
};

} // namespace halvorn::app
