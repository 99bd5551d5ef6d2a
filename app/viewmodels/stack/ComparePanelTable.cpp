/*
 * Builds the comparison text for the stack card's session. CompareStacks collects the stored
 * stacks on the UI thread, measures their files through the runner and sets each later one against
 * the first. m_comparison carries every stage in turn: a hint, a progress line, then the table or
 * an error. m_comparingStacks bars a second run and protects the progress line while one is going.
 */
#include "viewmodels/stack/ComparePanel.h"

#include "common/ReaderErrors.h"
#include "measure/FrameAnalyzer.h"
#include "pictures/FitsReader.h"
#include "stacking/StackMeasure.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StoredStacks.h"

#include <filesystem>
#include <vector>

namespace halvorn::app {
namespace {

// The result of one run: a table or an error. Both stay empty when the run was asked to stop.
struct Measured {
    std::string Table{};
    std::string Error{};
};

} // namespace

// A finished table or hint is dropped, as the card may now be about other stacks. During a run the
// progress line stays, because the callback will replace it.
void ComparePanel::OnCardOpened() {
    if (!m_comparison.isEmpty() && !m_comparingStacks) {
        m_comparison.clear();
        emit ComparisonChanged();
    }
    UpdateCanCompare();
}

void ComparePanel::UpdateCanCompare() {
    // CardSession may be an empty function, and calling that would throw, so it is tested first.
    SessionGroup* session = m_needs.CardSession ? m_needs.CardSession() : nullptr;
    const bool can = m_needs.Entries.Stacks() != nullptr && m_needs.Entries.StackCountOf(session) > 1;
    if (can != m_canCompare) {
        m_canCompare = can;
        emit ComparisonChanged();
    }
}

void ComparePanel::OpenStackComparison() {
    SessionGroup* session = m_needs.CardSession ? m_needs.CardSession() : nullptr;
    if (m_needs.State.StackCardRunning() || session == nullptr) {
        return;
    }
    if (m_needs.Entries.StackCountOf(session) < 2) {
        m_needs.Status(QStringLiteral("Make a second stack to compare. Right-click the session and pick all frames or "
                                      "the rejected ones."),
                       true);
        return;
    }
    // A stack already on screen is left as it is; only without one is the stack view brought back.
    if (!m_needs.Shown.StackShown()) {
        m_needs.Stored.BackToStack();
    }
    m_needs.Stored.RefreshStackTabs();
}

void ComparePanel::CompareStacks() {
    SessionGroup* session = m_needs.CardSession ? m_needs.CardSession() : nullptr;
    StackStore* store = m_needs.Entries.Stacks();
    if (session == nullptr || store == nullptr || m_comparingStacks) {
        return;
    }
    std::vector<std::pair<StackEntry, int>> found;
    std::vector<std::vector<std::string>> used; // the frames of each, where they are known
    // Goes through the sets in ascending order, so the lowest stored set becomes the reference.
    // With sets 0 and 2 stored, 2 is compared with 0.
    for (int set = 0; set < StackFrameSets::Count; ++set) {
        if (auto entry = store->Find(StackEntries::StackKey(*session, set))) {
            // Must come before the entry is moved into `found`, since it reads the caption and
            // frames. The two lists grow together, so used[i] belongs to found[i].
            used.push_back(StackFrameSets::UsedFrameNames(*session, set, entry->Caption, entry->Frames));
            found.emplace_back(std::move(*entry), set);
        }
    }
    if (found.size() < 2) {
        m_comparison = QStringLiteral("Make a second stack from another set of frames to compare.");
        emit ComparisonChanged();
        return;
    }
    m_comparingStacks = true;
    m_comparison = QStringLiteral("Measuring the stacks…");
    emit ComparisonChanged();
    m_needs.Runner.Start<Measured>(
        [found = std::move(found), used = std::move(used)](std::stop_token stop) {
            try {
                std::vector<StackMeasurement> measured;
                for (std::size_t i = 0; i < found.size(); ++i) {
                    // The stop is looked at only between files, so a measurement under way is
                    // finished first.
                    if (stop.stop_requested()) {
                        return Measured{};
                    }
                    const auto& [entry, set] = found[i];
                    const FitsImage image = FitsReader::Read(entry.Path);
                    measured.push_back(StackMeasure::Measure(FrameAnalyzer::Analyze(image, entry.Path),
                                                             StackFrameSets::Noun(set).toStdString(), entry.Frames));
                    measured.back().FrameNames = used[i];
                }
                std::string table;
                // Starts at 1 because the first stack is the reference: three stacks give two
                // blocks, second against first and third against first, with a blank line between
                // them.
                for (std::size_t i = 1; i < measured.size(); ++i) {
                    table += (i > 1 ? "\n\n" : "") + StackMeasure::Compare(measured.front(), measured[i]);
                }
                return Measured{.Table = std::move(table)};
            } catch (const InvalidDataException& error) {
                return Measured{.Error = error.what()};
            } catch (const NotSupportedException& error) {
                return Measured{.Error = error.what()};
            } catch (const std::filesystem::filesystem_error& error) {
                return Measured{.Error = error.what()};
            }
        },
        [this, alive = std::weak_ptr<bool>(m_alive)](Outcome<Measured> outcome) {
            if (alive.expired()) {
                return;
            }
            // Lowered before ComparisonChanged is emitted, as that signal also announces
            // IsComparingStacks.
            m_comparingStacks = false;
            if (outcome.IsCancelled()) {
                // Clears the progress line, which would otherwise stay after a cancelled run.
                m_comparison.clear();
            } else if (!outcome.HasValue() || !outcome.Value().Error.empty()) {
                const std::string error = outcome.HasValue() ? outcome.Value().Error : outcome.Error();
                m_comparison = QStringLiteral("Could not measure the stacks: ") + QString::fromStdString(error);
            } else {
                m_comparison = QString::fromStdString(outcome.Value().Table);
            }
            emit ComparisonChanged();
        });
}

} // namespace halvorn::app
