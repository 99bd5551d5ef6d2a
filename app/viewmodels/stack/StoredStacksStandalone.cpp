#include "viewmodels/stack/StoredStacks.h"

#include "common/ReaderErrors.h"
#include "pictures/FitsReader.h"
#include "process/PictureSolver.h"
#include "stores/ScanDatabaseError.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

namespace halvorn::app {
namespace {

constexpr std::string_view AllNightsPrefix = "all\x1f";
constexpr char KeyMark = '\x1f';
// A session's key joins its instrument, target, filter, exposure and night.
constexpr std::ptrdiff_t SessionKeyParts = 5;

// The key of the session a stored stack belongs to: its stack key without the frame set.
std::string SessionKeyOf(const std::string& stackKey) {
    const std::string suffix = StackFrameSets::KeySuffix(StackFrameSets::SetOfKey(stackKey));
    return stackKey.substr(0, stackKey.size() - suffix.size());
}

// The night a stored stack is named by, as its session was when it was made: "3 nights" for a stack joining
// several; else the night its frames were taken (from its header or key); else the day it was made.
QString NightOfStored(const StackEntry& entry, const std::string& sessionKey) {
    if (sessionKey.starts_with(AllNightsPrefix)) {
        const std::ptrdiff_t nights = std::ranges::count(sessionKey, KeyMark) / SessionKeyParts;
        if (nights > 1) {
            return QStringLiteral("%1 nights").arg(nights);
        }
    }
    if (const std::string night = StackEntries::ParseStackEntry(entry).Date; !night.empty()) {
        return QString::fromStdString(night);
    }
    return QDateTime::fromSecsSinceEpoch(entry.Created.time_since_epoch().count(), QTimeZone::systemTimeZone())
        .toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

SessionGroup* StoredStacks::StoredSessionOf(const StackEntry& entry, const QString& target, const QString& filter) {
    // The session stands for every frame set of the stack's session, so its tabs find the other sets' stacks.
    const std::string base = SessionKeyOf(entry.Key);
    // Kept for the life of this object: the stack on screen points at its session until another replaces it.
    std::unique_ptr<SessionGroup>& session = m_storedSessions[base];
    if (!session) {
        session = std::make_unique<SessionGroup>();
        session->FillStored(QString::fromStdString(base), target, filter, NightOfStored(entry, base));
    }
    return session.get();
}

void StoredStacks::ShowStored(const StackEntry& entry, const QString& target, const QString& filter) {
    const SessionGroup* selected = m_needs.State.SelectedSession();
    if (selected != nullptr && StackEntries::StackKey(*selected) == SessionKeyOf(entry.Key)) {
        ShowEntry(entry);
        return;
    }
    OpenStandalone(entry, target, filter);
}

void StoredStacks::OpenStandalone(const StackEntry& entry, const QString& target, const QString& filter) {
    if (m_needs.State.StackCardRunning() || m_needs.State.ScanRunning()) {
        return;
    }
    if (std::error_code error; !std::filesystem::exists(entry.Path, error)) {
        if (StackStore* store = m_needs.Entries.Stacks()) {
            try {
                store->Remove(entry.Key);
            } catch (const ScanDatabaseError&) {
            }
        }
        if (m_needs.StoreChanged) {
            m_needs.StoreChanged();
        }
        m_needs.Status(QStringLiteral("That stack file is no longer on disk."), true);
        return;
    }
    m_needs.Shown.BeginStandalone();
    if (m_needs.ShowSingleView) {
        m_needs.ShowSingleView();
    }
    SessionGroup* session = StoredSessionOf(entry, target, filter);
    const QString named = target + (filter.isEmpty() ? QString() : QStringLiteral(" · ") + filter);
    ShowEntry(entry, session, [this, entry, named](bool shown) {
        if (!shown) {
            // A file that cannot be read ends the open: its error stays on the status line, and the window goes
            // back to where it was rather than to an empty standalone viewer.
            m_needs.Shown.CloseStandaloneStack();
            return;
        }
        if (!m_needs.Shown.ShownSolution() && m_needs.Solver && m_needs.Solver->IsAvailable()) {
            SolveEntry(entry, named);
            return;
        }
        TellShown(named, m_needs.Shown.ShownSolution().has_value());
    });
}

void StoredStacks::TellShown(const QString& named, bool solved) {
    const bool drawn = solved && m_needs.ShowsSky && m_needs.ShowsSky();
    m_needs.Status(named + QStringLiteral(" — stack shown") +
                       (drawn    ? QStringLiteral(" with sky annotations.")
                        : solved ? QStringLiteral("; Annotate draws its sky.")
                                 : QStringLiteral(".")),
                   false);
}

void StoredStacks::SolveShown() {
    if (!m_needs.Shown.StackShown() || m_needs.Shown.ShownSolution() || !m_needs.Solver ||
        !m_needs.Solver->IsAvailable()) {
        return;
    }
    const std::string key = m_needs.Shown.ShownStackKey().toStdString();
    if (m_solving == key) {
        return;
    }
    const std::optional<StackEntry> entry = m_needs.Entries.Find(key);
    if (!entry) {
        m_needs.Status(QStringLiteral("This picture is not a stored stack, so it cannot be solved here."), true);
        return;
    }
    const QString title = m_needs.Shown.ShownStackTitle();
    SolveEntry(*entry, title.startsWith(QStringLiteral("Stack · ")) ? title.mid(8) : title);
}

void StoredStacks::SolveEntry(const StackEntry& entry, const QString& named) {
    m_solving = entry.Key;
    m_needs.Status(QStringLiteral("Solving ") + named.section(QStringLiteral(" · "), 0, 0) +
                       QStringLiteral(" against the star database…"),
                   false);
    ++m_reading;
    emit ReadingChanged();
    m_needs.Runner.Start<std::optional<PlateSolution>>(
        [path = entry.Path, solver = m_needs.Solver](std::stop_token) -> std::optional<PlateSolution> {
            try {
                const FitsImage stack = FitsReader::Read(path);
                std::vector<std::span<const float>> planes;
                for (const FloatBuffer& plane : stack.Planes) {
                    planes.emplace_back(plane.data(), plane.size());
                }
                if (planes.empty()) {
                    planes.emplace_back(stack.Data.data(), stack.Data.size());
                }
                return solver->SolvePicture(planes, stack.Width, stack.Height);
            } catch (const InvalidDataException&) {
            } catch (const NotSupportedException&) {
            } catch (const std::filesystem::filesystem_error&) {
            }
            return std::nullopt; // an unreadable stack stays shown without sky annotations
        },
        [this, entry, named, alive = std::weak_ptr<bool>(m_alive)](Outcome<std::optional<PlateSolution>> solved) {
            if (alive.expired()) {
                return;
            }
            --m_reading;
            emit ReadingChanged();
            if (m_solving == entry.Key) {
                m_solving.reset();
            }
            const bool sky = solved.HasValue() && solved.Value() && solved.Value()->HasWcs();
            if (sky) {
                m_needs.Shown.SetShownSolution(QString::fromStdString(entry.Key), *solved.Value());
                RememberSolution(entry.Key, *solved.Value());
            }
            if (m_needs.Shown.StackShown() && m_needs.Shown.ShownStackKey().toStdString() == entry.Key) {
                if (sky || m_needs.Shown.ShowingStandaloneStack()) {
                    TellShown(named, sky);
                } else {
                    m_needs.Status(named + QStringLiteral(
                                               ": could not tell where the stack points - its stars did not match "
                                               "the catalogue."),
                                   true);
                }
            }
        });
}

} // namespace halvorn::app
