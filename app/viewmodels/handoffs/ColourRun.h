#pragma once

#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/StatusReport.h"
#include "viewmodels/records/ChosenMasters.h"
#include "viewmodels/records/StackSwitches.h"
#include "workflow/ColourPicture.h"
#include "workflow/ColourPictureBuild.h"
#include "workflow/ColourPictureOption.h"
#include "workflow/ColourStackPlan.h"

#include <QImage>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {
class GpuHandOff;
struct NumberCulture;
} // namespace halvorn

namespace halvorn::app {

class NightVision;
class SessionGroup;
class ShownStackPanel;
class StackEntries;
template <typename Report> class OrderedReports;

// One colour picture made: each role's stack reused from the stack store or planned and made on a thread of its
// own, every stack lined up on the anchor's and combined, the picture stored in the stack store and, when asked,
// shown. The planning, the recording and the display run on the UI thread; the reports of the run come back
// through one ordered channel, and so does what the run made. Whatever the outcome, the end step runs once.
class ColourRun {
public:
    struct Needs {
        AsyncRunner& Runner;
        StatusReport Status;
        StackEntries& Entries;
        ShownStackPanel& Shown;
        const NightVision& Night;
        const NumberCulture& Culture;
        // The scanned sessions, in list order: an option's sessions are found among them by key.
        std::function<const std::vector<SessionGroup*>&()> Sessions;
        StackSwitches Switches;
        // The preview's side: the largest int at full resolution, else 2400.
        std::function<int()> PreviewSide;
    };

    // What a caller may ask beyond the option: roles to stack anew even when stored, frames per role, frame set
    // per role, whether to show the result; progress texts also go to the caller's sink.
    struct Request {
        ColourPictureOption Option{};
        bool Show = true;
        std::set<char> Rebuild{};
        std::map<char, int> Caps{};
        std::map<char, int> FrameSets{};
        // The masters the user fixed for a role's stack; a role without takes the library's best match.
        std::map<char, ChosenMasters> Masters{};
        std::function<void(const QString&)> Progress{};
        std::stop_token Token{};
        // Told once, when the panel took the run's end: the stored picture's file, the cancellation, or the
        // message of the failure (also when the picture was made but could not be stored).
        std::function<void(Outcome<std::string> stored)> Finished{};
    };

    // How the run ended, for the panel and for checks from outside.
    struct Ended {
        std::optional<ColourPicture> Picture{};
        bool Shown = false;       // the picture was put on screen (a picture made for the editor is not)
        std::string StoreKey{};   // "" when the picture was not stored
        std::string StorePath{};
        std::vector<ColourStackPlan> Plans{};
        std::map<char, std::string> Reused{}; // role to stack key
        std::set<char> Rebuilt{};             // the roles made in this run
        int StacksMade = 0;
        bool Cancelled = false;
        bool Failed = false;
        std::string Error{}; // the failure's message, as the status line says it after "Could not make ..."
        double Seconds = 0;
        std::optional<double> CancelToIdleMs{};
    };

    ColourRun(Needs needs, Request request, std::function<void(Ended)> ended);
    ~ColourRun();
    ColourRun(const ColourRun&) = delete;
    ColourRun& operator=(const ColourRun&) = delete;

    // Plans and starts; false (with the status said and `ended` called) when planning refused the picture.
    bool Start();
    void Cancel();

    double Progress() const { return m_progress; }
    const QString& Phase() const { return m_phase; }

    // What a role's stack is planned from.
    struct RoleStack {
        char Role = 0;
        SessionGroup* Session = nullptr;
        std::string Name{}; // the session's filter, else its label
        int NightCount = 1;
        int Set = 0;
        int Cap = 0; // 0 or 1: no cap
    };
    // The plan of one role's stack: enough frames, enough memory, the cap's sharpest frames in path order, the
    // reference, the library's masters, the capped stack key and the store's file. Throws InvalidOperation.
    static ColourStackPlan PlanRoleStack(const RoleStack& role, StackEntries& entries, const NumberCulture& culture,
                                         std::int64_t availableMemory);
    // A scanned session by key; an all-nights key joins its nights into a session that `joined` keeps.
    static SessionGroup* SessionOf(const std::string& key, const std::vector<SessionGroup*>& sessions,
                                   std::vector<std::unique_ptr<SessionGroup>>& joined);

    // Caption of each made stack of a role ("Stack of 20 good frames · for the color picture").
    static QString StackCaption(int frames, bool capped, int set, int nightCount);
    // The picture's caption from the roles' filters and frames.
    static QString PictureCaption(const ColourPictureOption& option, const std::map<char, int>& framesByRole,
                                  const std::map<char, int>& setByRole, bool matched, const std::string& note);

private:
    struct Report;
    struct Worked;

    int SetOf(char role) const;
    void Plan();
    void Deliver(const Report& report);
    void Finish(Outcome<std::shared_ptr<Worked>> outcome);
    void End();

    Needs m_needs;
    Request m_request;
    std::function<void(Ended)> m_whenEnded;
    Ended m_result;
    std::map<char, SessionGroup*> m_sessions;
    std::vector<std::unique_ptr<SessionGroup>> m_joined;
    std::map<char, std::string> m_reusedPaths;
    std::stop_source m_cancel;
    std::optional<std::stop_callback<std::function<void()>>> m_forward;
    std::shared_ptr<OrderedReports<Report>> m_channel;
    std::chrono::steady_clock::time_point m_started;
    std::optional<std::chrono::steady_clock::time_point> m_cancelAsked;
    double m_progress = 0;
    QString m_phase;
    bool m_over = false;
};

} // namespace halvorn::app
