#pragma once

#include "stores/StackStore.h"
#include "viewmodels/StatusReport.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace halvorn {
struct PlateSolution;
}

namespace halvorn::app {

class AsyncRunner;
class NightVision;
class SessionGroup;
class ShownStackPanel;
class StackEntries;

// Stored stacks put back on screen (`StoredStacks`): one entry read on the pool and drawn as the stack view draws
// a finished stack, the last few pictures kept by key, the frame set last shown per session remembered, and "Back
// to stack" for the selected row's session. The newest show stays on screen, not the slowest. UI thread.
class StoredStacks final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool IsReading READ IsReading NOTIFY ReadingChanged)

public:
    struct Needs {
        AsyncRunner& Runner;
        StatusReport Status;
        StackEntries& Entries;
        ShownStackPanel& Shown;
        const NightVision& Night;
        std::function<SessionGroup*()> SelectedSession;
        // The window stores whether a stack can be shown again.
        std::function<void(bool)> SetHasStack;
    };

    static constexpr int ShownSide = 2400;
    static constexpr std::size_t KeptPictures = 4;

    StoredStacks(Needs needs, QObject* parent = nullptr);
    ~StoredStacks() override;

    // Shows one stored stack; `nights` is the all-nights session it was made for, or none.
    void ShowEntry(const StackEntry& entry, SessionGroup* nights = nullptr);
    // "Back to stack": the stack of the selected row's session, of the frame set last shown for it, else its newest.
    Q_INVOKABLE void BackToStack();
    // A stack of the session was made again: its pictures are read anew.
    void ForgetStackPictures(const std::string& key);

    bool IsReading() const { return m_reading > 0; }

signals:
    void ReadingChanged();

private:
    struct Shown;
    void Display(const StackEntry& entry, const Shown& shown, SessionGroup* nights);

    Needs m_needs;
    std::deque<std::pair<std::string, std::shared_ptr<const Shown>>> m_pictures; // newest last
    std::map<std::string, int> m_lastShownSets; // session's stack key -> frame set
    int m_generation = 0;
    int m_reading = 0;
    std::shared_ptr<bool> m_alive;
};

} // namespace halvorn::app
