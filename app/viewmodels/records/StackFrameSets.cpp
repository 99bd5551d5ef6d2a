/*
 * Chooses the frames that go into a stack and words the sentence that tells the user what was
 * chosen. OfSession serves the sets read from verdicts: FramesByVerdict splits the scored frames
 * into good and rejected and caps them, and the result is put in path order. OfChosen serves the
 * sets that start from a clicked row, where frames may still be unmeasured, so its cap waits until
 * every kept frame has been measured. Key and file suffixes come from one table indexed by the set
 * number, and SetOfKey turns a key suffix back into that number. Nothing is kept between calls,
 * and the rows are borrowed pointers the caller keeps alive.
 */
#include "viewmodels/records/StackFrameSets.h"

#include "stores/LightProfile.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/records/SessionGroup.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <set>

namespace halvorn::app {
namespace {

// Starts each key suffix, so that a session key that merely ends in the letters "all" or "bad" is
// not taken for one with a suffix.
constexpr char SetMark = '\x1e';

// The texts of one frame set. Key goes into stack keys and is matched again by SetOfKey, so after
// a change to it, keys made with the old text would be read as Good.
struct SetFacts {
    const char* Key;
    const char* Noun;
    const char* File;
    const char* Name;
};

// The place in this table is the set number, so the rows must follow the order of the constants
// Good to Matched. A row too few would still compile and leave null pointers, which KeySuffix
// dereferences.
constexpr std::array<SetFacts, StackFrameSets::Count> Sets{{
    {"", "good frames", "", "Good frames"},
    {"all", "all frames", "_all", "All frames"},
    {"bad", "rejected frames", "_rejected", "Rejected frames"},
    {"chosen", "chosen frames", "_chosen", "Chosen frames"},
    {"matched", "matched frames", "_matched", "Matched frames"},
}};

// A number outside 0-4 is held at the nearest end: -1 reads as Good, 7 as Matched.
const SetFacts& FactsOf(int set) {
    return Sets[static_cast<std::size_t>(std::clamp(set, 0, StackFrameSets::Count - 1))];
}

// Only a light frame read without error and already measured can be ranked by sharpness, so the
// verdict sets take no others, whatever their verdict says.
bool IsScored(const FrameRow& row) {
    const FrameResult& result = row.Result();
    return result.IsLightFrame() && !result.Error && result.Measured;
}

// Weaker than IsScored: a frame not measured yet passes, because OfChosen may take it and announce
// that measuring comes first.
bool IsUsableLight(const FrameRow& row) {
    return row.Result().IsLightFrame() && !row.Result().Error;
}

// The sharpest first, a stable order among equals; then the first `count`.
std::vector<FrameRow*> Sharpest(std::vector<FrameRow*> rows, std::size_t count) {
    std::ranges::stable_sort(rows, {}, [](const FrameRow* row) { return StackFrameSets::SharpnessKey(*row); });
    // The smaller of the two sizes is used because a plain resize to a larger count would append
    // null rows.
    rows.resize(std::min(rows.size(), count));
    return rows;
}

// Brings frames that were ordered by sharpness, or by the order of selection, into one repeatable
// order.
void SortByPath(std::vector<FrameRow*>& rows) {
    std::ranges::stable_sort(rows, {}, [](const FrameRow* row) { return row->Result().Path; });
}

// A missing text and a blank one both become an empty string, so frames without a filter match
// each other.
QString Trimmed(const std::optional<std::string>& text) {
    return text ? QString::fromStdString(*text).trimmed() : QString();
}

std::string FolderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

} // namespace

std::string StackFrameSets::KeySuffix(int set) {
    const SetFacts& facts = FactsOf(set);
    // The good set's key text is empty and gets no mark either, so its stack key is the session
    // key unchanged.
    return *facts.Key == '\0' ? std::string() : std::string(1, SetMark) + facts.Key;
}

QString StackFrameSets::ShortName(int set) {
    static constexpr std::array<const char*, Count> ShortNames{"Good", "All", "Rejected", "Chosen", "Matched"};
    return QString::fromLatin1(ShortNames[static_cast<std::size_t>(std::clamp(set, 0, Count - 1))]);
}

QString StackFrameSets::Title(int set) {
    static constexpr std::array<const char*, Count> Titles{"GOOD FRAMES", "ALL FRAMES", "REJECTED ONLY",
                                                           "CHOSEN FRAMES", "MATCHED FRAMES"};
    return QString::fromLatin1(Titles[static_cast<std::size_t>(std::clamp(set, 0, Count - 1))]);
}

QString StackFrameSets::Noun(int set) {
    return QString::fromLatin1(FactsOf(set).Noun);
}

std::string StackFrameSets::FileSuffix(int set) {
    return FactsOf(set).File;
}

QStringList StackFrameSets::Names() {
    QStringList names;
    for (const SetFacts& facts : Sets) {
        names.append(QString::fromLatin1(facts.Name));
    }
    return names;
}

int StackFrameSets::SetOfKey(const std::string& key) {
    // Starts at 1 because the suffix of Good is empty and every key ends with an empty text;
    // starting at 0 would always answer Good.
    for (int set = 1; set < Count; ++set) {
        if (key.ends_with(KeySuffix(set))) {
            return set;
        }
    }
    return Good;
}

double StackFrameSets::SharpnessKey(const FrameRow& row) {
    const double fwhm = row.Result().StarFwhm();
    // A width of zero, a negative one or NaN fails the comparison and gets the largest double,
    // which sorts it behind every real width instead of in front.
    return fwhm > 0 ? fwhm : std::numeric_limits<double>::max();
}

int StackFrameSets::StackCap(const SessionGroup& session) {
    return session.IsAllNights() ? AllNightsCap : SessionCap;
}

int StackFrameSets::StackCap(int nightCount) {
    // One night gives 60, two or more give 150; zero counts as one night.
    return nightCount > 1 ? AllNightsCap : SessionCap;
}

StackFrameSets::ByVerdict StackFrameSets::FramesByVerdict(const SessionGroup& session, int set) {
    return FramesByVerdict(session.Frames(), set, StackCap(session));
}

std::vector<std::string> StackFrameSets::UsedFrameNames(const SessionGroup& session, int set, const std::string& caption,
                                                        int usedFrames) {
    // The range test relies on the numbering Good 0, All 1, Rejected 2.
    if (set < Good || set > Rejected) {
        return {};
    }
    // The caption's lines after U+001F are "name (reason)", one for each frame left out.
    const std::size_t mark = caption.find('\x1f');
    // The added line breaks let the search below match whole names: "\na.fits (" is not found in a
    // line "xa.fits (blurred)". Without the mark the text stays empty and no frame counts as left
    // out.
    const std::string leftOut = mark == std::string::npos ? std::string() : "\n" + caption.substr(mark + 1) + "\n";
    std::vector<std::string> names;
    for (const FrameRow* row : FramesByVerdict(session, set).Chosen) {
        std::string name = std::filesystem::path(row->Result().Path).filename().string();
        if (leftOut.find("\n" + name + " (") == std::string::npos) {
            names.push_back(std::move(name));
        }
    }
    // A check that the list can be believed: 20 good frames with 2 named in the caption give 18,
    // and if the stack counts 19, no names are returned rather than wrong ones.
    if (static_cast<int>(names.size()) != usedFrames) {
        return {};
    }
    // Sorted by name because a capped list arrives in order of sharpness and an uncapped one in
    // the session's order.
    std::ranges::sort(names);
    return names;
}

// Splits the scored frames by verdict, caps both lists and copies the asked set into Chosen. A
// frame whose verdict is neither "good" nor "bad" lands in no list. Any set other than All and
// Rejected gets the good frames.
StackFrameSets::ByVerdict StackFrameSets::FramesByVerdict(const std::vector<FrameRow*>& sessionFrames, int set,
                                                          int cap) {
    ByVerdict byVerdict;
    for (FrameRow* row : sessionFrames) {
        if (!IsScored(*row)) {
            continue;
        }
        if (row->Result().Verdict == "good") {
            byVerdict.Good.push_back(row);
        } else if (row->Result().Verdict == "bad") {
            byVerdict.Rejected.push_back(row);
        }
    }
    // The totals are taken before the cap, since OfSession compares them with the capped sizes to
    // tell whether frames were dropped.
    byVerdict.GoodTotal = static_cast<int>(byVerdict.Good.size());
    byVerdict.RejectedTotal = static_cast<int>(byVerdict.Rejected.size());
    const auto capped = static_cast<std::size_t>(cap);
    if (byVerdict.Good.size() > capped) {
        byVerdict.Good = Sharpest(byVerdict.Good, capped);
    }
    // For All the rejected frames get half the cap on top of the good ones: with a cap of 60, 100
    // good and 45 rejected frames give 60 + 30 = 90. The next test then has nothing left to cut.
    if (set == All && byVerdict.Rejected.size() > capped / 2) {
        byVerdict.Rejected = Sharpest(byVerdict.Rejected, capped / 2);
    }
    if (byVerdict.Rejected.size() > capped) {
        byVerdict.Rejected = Sharpest(byVerdict.Rejected, capped);
    }
    if (set == All) {
        byVerdict.Chosen = byVerdict.Good;
        byVerdict.Chosen.insert(byVerdict.Chosen.end(), byVerdict.Rejected.begin(), byVerdict.Rejected.end());
    } else if (set == Rejected) {
        byVerdict.Chosen = byVerdict.Rejected;
    } else {
        byVerdict.Chosen = byVerdict.Good;
    }
    return byVerdict;
}

StackFrameSets::Choice StackFrameSets::OfSession(const SessionGroup& session, int set) {
    return OfSession(session.Frames(), session.Label(), set, StackCap(session));
}

StackFrameSets::Choice StackFrameSets::OfSession(const std::vector<FrameRow*>& sessionFrames,
                                                 const QString& sessionLabel, int set, int cap) {
    const ByVerdict byVerdict = FramesByVerdict(sessionFrames, set, cap);
    Choice choice{.Frames = byVerdict.Chosen};
    SortByPath(choice.Frames);
    const auto good = static_cast<int>(byVerdict.Good.size());
    const auto rejected = static_cast<int>(byVerdict.Rejected.size());
    QString note;
    // The note appears only when the cap dropped something: 80 good frames under a cap of 60 give
    // " (the 60 sharpest of 80)", while 60 of 60 give none.
    if (set == Good && good < byVerdict.GoodTotal) {
        note = QStringLiteral(" (the %1 sharpest of %2)").arg(good).arg(byVerdict.GoodTotal);
    } else if (set == All && (good < byVerdict.GoodTotal || rejected < byVerdict.RejectedTotal)) {
        note = QStringLiteral(" (%1 of the %2 good ones and %3 of the %4 rejected, the sharpest)")
                   .arg(good)
                   .arg(byVerdict.GoodTotal)
                   .arg(rejected)
                   .arg(byVerdict.RejectedTotal);
    } else if (set == Rejected && rejected < byVerdict.RejectedTotal) {
        note = QStringLiteral(" (the %1 sharpest of %2)").arg(rejected).arg(byVerdict.RejectedTotal);
    }
    const QString noun = Noun(set);
    const auto n = static_cast<int>(choice.Frames.size());
    if (n == 0) {
        choice.Summary = QStringLiteral("This session has no %1 to stack.").arg(noun);
    } else if (n == 1) {
        choice.Summary = QStringLiteral("This session has only one of the %1.").arg(noun);
    } else {
        // The three texts go in with one arg call, which fills them in a single pass, so a "%1"
        // inside a session label is not taken for a place to fill.
        choice.Summary = QStringLiteral("%1 %2 of %3%4.").arg(n).arg(noun, sessionLabel, note);
        if (set != Good) {
            choice.Summary += QStringLiteral("  Stacks of different sets are kept apart so they can be compared.");
        }
    }
    return choice;
}

// Gathers candidates, drops those that cannot be stacked with the clicked frame, caps the rest and
// words the summary. The clicked frame sets the picture size for both sets, and for Matched also
// the filter, target and folder.
StackFrameSets::Choice StackFrameSets::OfChosen(const std::vector<FrameRow*>& allRows,
                                                const std::vector<std::string>& chosenPaths, const FrameRow& clicked,
                                                int set) {
    const QString filter = Trimmed(clicked.Result().Filter);
    const QString target = clicked.TargetName().trimmed();
    const std::string folder = FolderOf(clicked.Result().Path);
    const LightProfile profile = LightProfile::From(clicked.Result());

    std::vector<FrameRow*> candidates;
    if (set == Matched) {
        for (FrameRow* row : allRows) {
            // Filter and folder must be equal to the letter, while the target ignores case. The
            // folder is the direct parent, so frames in its subfolders do not match.
            if (Trimmed(row->Result().Filter) == filter &&
                row->TargetName().trimmed().compare(target, Qt::CaseInsensitive) == 0 &&
                FolderOf(row->Result().Path) == folder) {
                candidates.push_back(row);
            }
        }
    } else {
        for (const std::string& path : chosenPaths) {
            // A chosen path that no row carries any longer is passed over without a word.
            const auto found = std::ranges::find(allRows, path, [](const FrameRow* row) { return row->Result().Path; });
            if (found != allRows.end()) {
                candidates.push_back(*found);
            }
        }
    }
    std::vector<FrameRow*> kept;
    int leftOut = 0;
    for (FrameRow* row : candidates) {
        // Left before the size check, so frames with errors and frames that are not lights are
        // missing from the "left out for another size" count.
        if (!IsUsableLight(*row)) {
            continue;
        }
        const LightProfile other = LightProfile::From(row->Result());
        if (other.Width != profile.Width || other.Height != profile.Height) {
            ++leftOut;
            continue;
        }
        kept.push_back(row);
    }
    const auto total = static_cast<int>(kept.size());
    const bool allMeasured = std::ranges::all_of(kept, [](const FrameRow* row) { return row->Result().Measured; });
    // With a frame unmeasured the sharpest cannot be told yet, as SharpnessKey would push it to
    // the end. All frames are then returned, even above the cap.
    if (total > SessionCap && allMeasured) {
        kept = Sharpest(kept, SessionCap);
    }
    Choice choice{.Frames = kept};
    SortByPath(choice.Frames);

    QStringList notes;
    const auto n = static_cast<int>(choice.Frames.size());
    if (n < total) {
        notes.append(QStringLiteral("the %1 sharpest of %2").arg(n).arg(total));
    } else if (total > SessionCap) {
        // Over the cap but not cut yet. With 75 frames, 5 of them unmeasured, all 75 are in Frames
        // and the note reads "the 60 sharpest of 75, once measured; 5 not measured yet: that is
        // done first".
        notes.append(QStringLiteral("the %1 sharpest of %2, once measured").arg(SessionCap).arg(total));
    }
    const auto unmeasured =
        std::ranges::count_if(choice.Frames, [](const FrameRow* row) { return !row->Result().Measured; });
    if (unmeasured > 0) {
        notes.append(QStringLiteral("%1 not measured yet: that is done first").arg(unmeasured));
    }
    if (leftOut > 0) {
        notes.append(QStringLiteral("%1 left out for another size").arg(leftOut));
    }
    // Only a hand-picked set can mix filters, as Matched already asks for one. A frame without a
    // filter counts as a filter of its own here.
    if (set == Chosen) {
        std::set<QString> filters;
        for (const FrameRow* row : choice.Frames) {
            filters.insert(Trimmed(row->Result().Filter));
        }
        if (filters.size() > 1) {
            notes.append(QStringLiteral("of different filters - they would be blended"));
        }
    }
    const QString note = notes.isEmpty() ? QString() : QStringLiteral(" (") + notes.join(QStringLiteral("; ")) + ")";
    if (set == Matched) {
        if (n == 0) {
            choice.Summary = QStringLiteral("There are no frames of this filter and target to stack.");
        } else if (n == 1) {
            choice.Summary = QStringLiteral("Only one frame has this filter and target in this folder.");
        } else {
            const QString folderName = QString::fromStdString(std::filesystem::path(folder).filename().string());
            // Filter, target, folder and note are filled in one pass, so percent signs in names
            // from the files stay as they are.
            choice.Summary = QStringLiteral("All %1 frames of filter %2%3 in %4%5.")
                                 .arg(n)
                                 .arg(filter.isEmpty() ? QStringLiteral("(none)") : filter,
                                      target.isEmpty() ? QString() : QStringLiteral(" of ") + target, folderName, note);
        }
    } else if (n == 0) {
        choice.Summary = QStringLiteral("Nothing is selected: click the frames in the list with Ctrl or Shift held, "
                                        "then right-click one and choose Stack.");
    } else if (n == 1) {
        choice.Summary = QStringLiteral("Only one frame is selected: Ctrl- or Shift-click more in the list, then "
                                        "right-click one and choose Stack.");
    } else {
        choice.Summary = QStringLiteral("The %1 frames selected in the list%2.").arg(n).arg(note);
    }
    return choice;
}

} // namespace halvorn::app
