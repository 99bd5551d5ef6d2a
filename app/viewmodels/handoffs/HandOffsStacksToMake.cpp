/*
 * Works out which stacks a workflow still has to make, gives each a row with its frames and
 * calibration masters, and stores what the user chose in those rows. WorkflowStacksToMake builds
 * the rows and fills their master lists at once; searches and added files fill them again later
 * through RefillWorkflowMasters, which reads on a worker and applies the lists in its completion.
 * Rows may be destroyed while such work runs, so the asynchronous steps hold them as QPointers and
 * skip the ones that are gone. RememberFilterTypes writes the rows' frame sets and filter types
 * back.
 */
#include "viewmodels/handoffs/HandOffsPanel.h"

#include "catalog/MosaicBaseName.h"
#include "measure/FrameResult.h"
#include "stores/MasterLibrary.h"
#include "stores/MasterScanner.h"
#include "stores/ScanDatabaseError.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/handoffs/WorkflowMastersRow.h"
#include "viewmodels/masters/MastersNearFrames.h"
#include "viewmodels/masters/MastersPanel.h"
#include "viewmodels/masters/NightMasters.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <system_error>

namespace halvorn::app {
namespace {

// The fewest frames a stack is made from; it is held against the usable frames of a group and
// against the frames chosen for a row.
constexpr int MinimumFrames = 2;

int UsableOf(const std::vector<const SessionFacts*>& sessions) {
    int usable = 0;
    for (const SessionFacts* session : sessions) {
        usable += SessionFilters::UsableFrames(*session);
    }
    return usable;
}

// An empty text is blank too: the search finds nothing in it and returns npos.
bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Wraps the rows before asynchronous work starts; each pointer turns null when its row is
// destroyed, and Present later sifts those out.
std::vector<QPointer<WorkflowMastersRow>> Held(const std::vector<WorkflowMastersRow*>& rows) {
    return {rows.begin(), rows.end()};
}

// One takes no "s", every other count does: "1 master", "0 masters", "3 masters".
QString Plural(int count, const char* noun) {
    return QString::number(count) + " " + noun + (count == 1 ? "" : "s");
}


// The rows that are still there.
std::vector<WorkflowMastersRow*> Present(const std::vector<QPointer<WorkflowMastersRow>>& held) {
    std::vector<WorkflowMastersRow*> rows;
    for (const QPointer<WorkflowMastersRow>& row : held) {
        if (row != nullptr) {
            rows.push_back(row.data());
        }
    }
    return rows;
}

// The masters added are in the rows' lists: files just added are chosen in every row that offers them, and `done`
// is told what was added.
void MastersAdded(const std::vector<QPointer<WorkflowMastersRow>>& rows, const std::optional<std::string>& folder,
                  const std::vector<MasterInfo>& masters, int looked, const std::function<void(QString)>& done) {
    // Only files the user named are picked in the rows. Masters found by searching a folder are
    // recorded and listed, but choosing among them is left as it was.
    if (!folder) {
        for (WorkflowMastersRow* row : Present(rows)) {
            for (const MasterInfo& master : masters) {
                row->PickPath(master.Kind, master.Path);
            }
        }
    }
    const int count = static_cast<int>(masters.size());
    if (count > 0) {
        // Counted by the enum value of the kind, so the array needs a place for each MasterKind.
        // Two darks and a flat read "Added 3 masters: 2 dark, 1 flat, 0 dark flat, 0 bias."
        std::array<int, 4> kinds{};
        for (const MasterInfo& master : masters) {
            ++kinds[static_cast<std::size_t>(master.Kind)];
        }
        done(QStringLiteral("Added ") + Plural(count, "master") + ": " +
             QString::number(kinds[static_cast<std::size_t>(MasterKind::Dark)]) + " dark, " +
             QString::number(kinds[static_cast<std::size_t>(MasterKind::Flat)]) + " flat, " +
             QString::number(kinds[static_cast<std::size_t>(MasterKind::DarkFlat)]) + " dark flat, " +
             QString::number(kinds[static_cast<std::size_t>(MasterKind::Bias)]) + " bias.");
    } else if (!folder) {
        done(QStringLiteral("None of these files is a master dark, flat, dark flat or bias."));
    } else {
        done(QStringLiteral("No master calibration frames found in ") + QString::fromStdString(*folder) + " (" +
             QString::number(looked) + " files looked at).");
    }
}
} // namespace

// Makes one row per letter whose stack is missing, is to be made again, or whose camera filter
// type is not known yet. The result is empty when the target has no sources or there is no stack
// store. Filter letters come first in the order of Roles, then the colour camera's C, D and E.
std::vector<std::unique_ptr<WorkflowMastersRow>> HandOffsPanel::WorkflowStacksToMake(
    const std::optional<std::string>& target, bool stackAgain, const std::vector<std::string>& panelTargets) {
    const std::vector<SessionFacts> facts = SessionFactsOf();
    const auto sources = WorkflowSourcesOf(facts, target, panelTargets);
    StackStore* store = Stacks();
    if (!sources || store == nullptr) {
        return {};
    }
    // The facts were made in the sessions' order: a fact's place finds its rows.
    const std::vector<SessionGroup*>& groups = m_needs.Sessions();
    // Subtracting facts.data() from a session pointer gives its place, so every pointer must lead
    // into this very `facts` vector and none may come from a copy. The parameter is taken by
    // value: sorting by night, then key, leaves the caller's group in its own order, on which the
    // row's type index depends.
    const auto framesOf = [&](std::vector<const SessionFacts*> sessions) {
        std::ranges::stable_sort(sessions, [](const SessionFacts* a, const SessionFacts* b) {
            return a->Night != b->Night ? a->Night < b->Night : a->Key < b->Key;
        });
        std::vector<FrameRow*> rows;
        for (const SessionFacts* session : sessions) {
            const auto index = static_cast<std::size_t>(session - facts.data());
            if (index < groups.size()) {
                rows.insert(rows.end(), groups[index]->Frames().begin(), groups[index]->Frames().end());
            }
        }
        return rows;
    };
    const SessionFilters filters = Filters();
    const auto ofRole = [&](const std::vector<const SessionFacts*>& sessions, char letter) {
        std::vector<const SessionFacts*> found;
        for (const SessionFacts* session : sessions) {
            if (filters.RoleOf(*session) == letter) {
                found.push_back(session);
            }
        }
        return found;
    };
    // A store entry alone does not count, as its file may have been deleted. With the error_code
    // overload a path that cannot be checked reads as not stored instead of throwing.
    const auto stored = [&](const std::vector<const SessionFacts*>& sessions) {
        const auto entry = store->Find(WorkflowStackKey(sessions));
        std::error_code error;
        return entry && std::filesystem::exists(entry->Path, error);
    };
    // From two panels on, the filter letters draw on the sessions of all panels; otherwise on the
    // target's own sessions. The three camera groups are taken from the sources as they are in
    // both cases.
    const bool mosaic = sources->Panels.size() >= 2;
    std::vector<const SessionFacts*> pool = sources->Sessions;
    if (mosaic) {
        pool.clear();
        for (const SiblingPanel& panel : sources->Panels) {
            pool.insert(pool.end(), panel.Sessions.begin(), panel.Sessions.end());
        }
    }
    std::vector<std::pair<char, std::vector<const SessionFacts*>>> stacks;
    for (const char letter : sources->Roles) {
        stacks.push_back({letter, ofRole(pool, letter)});
    }
    stacks.push_back({'C', sources->Broadband});
    stacks.push_back({'D', sources->HaOiii});
    stacks.push_back({'E', sources->SiiOiii});

    std::vector<std::unique_ptr<WorkflowMastersRow>> rows;
    for (const auto& [letter, group] : stacks) {
        if (group.empty()) {
            continue;
        }
        // These three letters stand for the colour camera's groups, which arrive ready sorted and
        // are not picked by role.
        const bool camera = letter == 'C' || letter == 'D' || letter == 'E';
        bool needed = stackAgain;
        // A letter that takes no part in the mosaic is judged as one stack over the target's own
        // sessions, even though `group` may hold those of all panels. It is needed when it has two
        // usable frames or more and no stored file.
        if (!needed && (!mosaic || sources->PanelRoles.find(letter) == std::string::npos)) {
            const std::vector<const SessionFacts*> own = camera ? group : ofRole(sources->Sessions, letter);
            needed = UsableOf(own) >= MinimumFrames && !stored(own);
        } else if (!needed) {
            // A mosaic letter has one stack per panel, and a single missing one is enough. With
            // panels A and B stored and C not, the row is shown if C has at least two usable
            // frames.
            for (const SiblingPanel& panel : sources->Panels) {
                const auto own = ofRole(panel.Sessions, letter);
                needed = needed || (UsableOf(own) >= MinimumFrames && !stored(own));
            }
        }
        // Without a filter name and without a chosen type the camera's kind is a guess, so the row
        // is shown even if its stack is stored: the user can then settle the type.
        const bool typeUnknown = camera && std::ranges::any_of(group, [&](const SessionFacts* session) {
                                     return IsBlank(session->Filter) && !filters.ChosenFilterType(*session);
                                 });
        if (!needed && !typeUnknown) {
            continue;
        }
        const SessionFacts joined = JoinNights(group);
        const std::vector<FrameRow*> sessionFrames = framesOf(group);
        // The cap follows the number of joined nights and applies to both frame sets, so the two
        // counts in the row can be compared.
        const int cap = StackFrameSets::StackCap(joined.NightCount);
        const std::vector<FrameRow*> good =
            StackFrameSets::FramesByVerdict(sessionFrames, StackFrameSets::Good, cap).Chosen;
        std::vector<FrameRow*> all = StackFrameSets::FramesByVerdict(sessionFrames, StackFrameSets::All, cap).Chosen;
        const int set = WorkflowSetOf(joined);
        // The count shown follows the remembered set: with 40 good frames out of 52 it reads "40
        // frames" for the good set and "52 frames" for all.
        const std::size_t stackFrames = set == StackFrameSets::All ? all.size() : good.size();
        // Even a stack the user wants made again is left out when fewer than two frames can go
        // into it.
        if (all.size() < MinimumFrames) {
            continue;
        }
        int panels = 1;
        if (mosaic) {
            // A panel counts with at least two usable frames of the letter. Panels with 20, 15 and
            // 1 give "across 2 panels"; with fewer than two such panels the text falls back to the
            // nights.
            panels = 0;
            for (const SiblingPanel& panel : sources->Panels) {
                panels += UsableOf(ofRole(panel.Sessions, letter)) >= MinimumFrames ? 1 : 0;
            }
        }
        QString detail = QString::number(stackFrames) + " frames";
        if (panels >= 2) {
            detail += " across " + QString::number(panels) + " panels";
        } else if (joined.IsAllNights) {
            detail += " of " + QString::number(joined.NightCount) + " nights";
        }
        QString name = QString::fromStdString(joined.Filter);
        std::vector<std::pair<std::string, std::string>> filterKeys;
        if (camera) {
            const QString filter = IsBlank(joined.Filter) ? QStringLiteral("No filter name") : name;
            name = filter + (letter == 'C'   ? " (color camera)"
                             : letter == 'D' ? " (color camera, Ha + OIII)"
                                             : " (color camera, SII + OIII)");
            // The filter type is stored per base target name and filter name, so sessions that
            // agree in both, such as panels of one mosaic under one filter, give a single key.
            for (const SessionFacts* session : group) {
                std::pair<std::string, std::string> key{BaseMosaicTargetName(session->Target), session->Filter};
                if (std::ranges::find(filterKeys, key) == filterKeys.end()) {
                    filterKeys.push_back(std::move(key));
                }
            }
        }
        const std::string setKey = WorkflowSourcing::WorkflowSetKey(joined);
        // Asked before the frames are moved into the row below.
        const bool nights = NightMasters::NightsOf(all).size() > 1;
        // Braced initialisers are evaluated in order, and `all` is moved in the last one. Keep
        // `.Frames` at the end: the fields before it still read the size of `all`.
        auto row = std::make_unique<WorkflowMastersRow>(WorkflowMastersRow::Facts{
            .Role = letter,
            .Name = name,
            .Detail = detail,
            .SetKey = setKey,
            .GoodCount = static_cast<int>(good.size()),
            .AllCount = static_cast<int>(all.size()),
            .FrameSetIndex = WorkflowMastersRow::StartingFrameSet(m_needs.RememberedFrameSet(setKey),
                                                                  static_cast<int>(good.size()),
                                                                  static_cast<int>(all.size())),
            .HasTypeChoice = camera,
            .TypeIndex = camera ? filters.FilterTypeOf(*group.front()) : 0,
            .TypeNotStored = typeUnknown,
            .FilterKeys = std::move(filterKeys),
            .HasNights = nights,
            .Frames = std::move(all)});
        // Filled at once on this thread, so the row already has its master lists when the caller
        // gets it.
        FillWorkflowMasters(*row);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Does in one go what RefillWorkflowMasters splits over two threads: ask the row, read the stores,
// apply the lists. A row that yields no ask keeps its lists, and a store the panel was not given
// is passed as null.
void HandOffsPanel::FillWorkflowMasters(WorkflowMastersRow& row) {
    const std::optional<WorkflowMastersFill::Ask> ask = WorkflowMastersFill::AskOf(row);
    if (!ask) {
        return;
    }
    WorkflowMastersFill::Apply(row, WorkflowMastersFill::Read(*ask, m_needs.Library ? m_needs.Library() : nullptr,
                                                              m_needs.NightStore ? m_needs.NightStore() : nullptr));
}

// Reads the master lists of the rows again on a worker and applies them in the completion. `then`
// is not tied to its own submission: it waits in m_refilled, and the next completion to run calls
// everything waiting there, so a callback is not lost if its own submission does not complete.
void HandOffsPanel::RefillWorkflowMasters(const std::vector<WorkflowMastersRow*>& rows, std::function<void()> then) {
    if (then) {
        m_refilled.push_back(std::move(then));
    }
    std::vector<QPointer<WorkflowMastersRow>> held;
    std::vector<WorkflowMastersFill::Ask> asks;
    for (WorkflowMastersRow* row : rows) {
        // Rows without an ask are dropped from both vectors together; the completion pairs row and
        // lists by index.
        if (std::optional<WorkflowMastersFill::Ask> ask = WorkflowMastersFill::AskOf(*row)) {
            held.emplace_back(row);
            asks.push_back(std::move(*ask));
        }
    }
    // The library opens a connection of its own per read, so the worker reads a copy; the nights' store is safe
    // from any thread and outlives the pool.
    const MasterLibrary* library = m_needs.Library ? m_needs.Library() : nullptr;
    std::optional<MasterLibrary> copy;
    if (library != nullptr) {
        copy.emplace(*library);
    }
    // The worker gets the asks and the library copy by value and never touches a row, since rows
    // belong to the thread that shows them.
    m_refills->Submit(
        [asks = std::move(asks), copy = std::move(copy),
         store = m_needs.NightStore ? m_needs.NightStore() : nullptr](std::stop_token) {
            std::vector<WorkflowMastersFill::Lists> lists;
            for (const WorkflowMastersFill::Ask& ask : asks) {
                lists.push_back(WorkflowMastersFill::Read(ask, copy ? &*copy : nullptr, store));
            }
            return lists;
        },
        [this, held = std::move(held)](Outcome<std::vector<WorkflowMastersFill::Lists>> outcome) {
            // When the read failed or was cancelled the rows keep the lists they had, and the
            // waiting callbacks are still called.
            if (outcome.HasValue()) {
                std::vector<WorkflowMastersFill::Lists>& lists = outcome.Value();
                for (std::size_t i = 0; i < held.size() && i < lists.size(); ++i) {
                    // The row may have been destroyed while the worker read.
                    if (held[i] != nullptr) {
                        WorkflowMastersFill::Apply(*held[i], std::move(lists[i]));
                    }
                }
            }
            // The list is emptied before the first call. A callback that asks for another refill
            // thus adds to a fresh list instead of changing the one being walked, and none is
            // called twice.
            for (const std::function<void()>& call : std::exchange(m_refilled, {})) {
                call();
            }
        });
}

// Gives an empty list rather than null when there is no masters panel or the row has no frames.
std::shared_ptr<std::vector<std::unique_ptr<NightMastersRow>>> HandOffsPanel::WorkflowNightRows(
    const WorkflowMastersRow& row) {
    if (m_needs.Masters == nullptr || row.Frames().empty()) {
        return std::make_shared<std::vector<std::unique_ptr<NightMastersRow>>>();
    }
    return m_needs.Masters->NightRowsFor(row.Frames());
}

// Searches for masters near the frames of all the rows together. `done` gets an empty text when
// there is nothing to tell: no masters panel, or nothing found.
void HandOffsPanel::FindWorkflowMastersNear(const std::vector<WorkflowMastersRow*>& rows,
                                            std::function<void(QString)> done) {
    std::vector<FrameRow*> frames;
    for (const WorkflowMastersRow* row : rows) {
        frames.insert(frames.end(), row->Frames().begin(), row->Frames().end());
    }
    if (m_needs.Masters == nullptr) {
        done({});
        return;
    }
    m_needs.Masters->FindNear(frames, [this, held = Held(rows), done = std::move(done)](int found) {
        if (found < 1) {
            done({});
            return;
        }
        // The message waits for the refill, so the new masters are already in the lists when the
        // user reads of them.
        RefillWorkflowMasters(Present(held), [done, found] {
            done(QStringLiteral("Found ") + Plural(found, "master") + " near the lights.");
        });
    });
}

// Records the masters of a folder, of single files or of both, then refills the rows and reports
// through `done`. Without a library it reports at once and starts nothing.
void HandOffsPanel::AddWorkflowMasters(const std::vector<WorkflowMastersRow*>& rows,
                                       const std::optional<std::string>& folder, const std::vector<std::string>& files,
                                       std::function<void(QString)> done) {
    MasterLibrary* library = m_needs.Library ? m_needs.Library() : nullptr;
    if (library == nullptr) {
        done(QStringLiteral("The scan store is not available."));
        return;
    }
    struct Added {
        std::vector<MasterInfo> Masters{};
        int Looked = 0;
    };
    // The job works on its own copy of the library and on copies of the folder and file names, so
    // it depends on neither the caller's arguments nor the panel's library object.
    m_needs.Stacking.Runner.Start<Added>(
        [copy = *library, folder, files](std::stop_token) {
            Added added;
            if (folder) {
                MastersNearFrames::Remembered found = MastersNearFrames::RememberIn(copy, *folder);
                added.Masters = std::move(found.Masters);
                added.Looked = found.Scan.FilesLooked;
            }
            for (const std::string& file : files) {
                const std::optional<FoundMaster> master = MasterScanner::Classify(file);
                // A file that is not recognised as a master is passed over; if none is left,
                // MastersAdded says so.
                if (!master) {
                    continue;
                }
                // Caught for each file, so one that cannot be recorded does not cost the others.
                try {
                    added.Masters.push_back(copy.Remember(master->Path, master->Kind));
                } catch (const std::runtime_error&) {
                    // A file the library cannot record (unreadable, damaged, refused by the database) is skipped.
                }
            }
            return added;
        },
        [this, held = Held(rows), folder, done = std::move(done)](Outcome<Added> outcome) {
            // A failure passes on its message; a cancelled run ends with an empty text.
            if (!outcome.HasValue()) {
                done(outcome.IsFailed() ? QString::fromStdString(outcome.Error()) : QString());
                return;
            }
            // Remembered once the job has succeeded, even if the folder held no master.
            if (folder && m_needs.Masters != nullptr) {
                m_needs.Masters->RememberCalibrationFolder(*folder);
            }
            // The picks in MastersAdded come after the refill, because a row can only choose a
            // path its fresh lists offer.
            RefillWorkflowMasters(Present(held), [held, folder, added = std::move(outcome.Value()), done] {
                MastersAdded(held, folder, added.Masters, added.Looked, done);
            });
        });
}

// Stores the frame set of each row in the settings and the camera filter types in their own store.
// The two are independent: without settings the types are still written, and without a type store
// the frame sets are.
void HandOffsPanel::RememberFilterTypes(const std::vector<WorkflowMastersRow*>& rows) {
    if (m_needs.Settings != nullptr) {
        bool changed = false;
        for (const WorkflowMastersRow* row : rows) {
            if (!row->SetKey().empty()) {
                m_needs.Settings->Settings().WorkflowFrameSets[row->SetKey()] = row->FrameSetIndex();
                changed = true;
            }
        }
        // One save request covers all rows, and none is made if no row had a key.
        if (changed) {
            m_needs.Settings->Request();
        }
    }
    FilterTypeStore* store = FilterTypes();
    if (store == nullptr) {
        return;
    }
    for (const WorkflowMastersRow* row : rows) {
        // An unchanged type is skipped unless it was never stored: a user who leaves the proposed
        // type as it stands has confirmed it, and it must be written or the row would come up
        // again.
        if (!row->HasTypeChoice() || (row->TypeIndex() == row->InitialTypeIndex() && !row->TypeNotStored())) {
            continue;
        }
        std::vector<std::pair<std::string, std::string>> pairs = row->FilterKeys();
        // Targets joined to this one get the same type for the same filter names, under their own
        // base names.
        if (m_joinedTargets) {
            for (const std::string& joined : *m_joinedTargets) {
                for (const auto& [target, filter] : row->FilterKeys()) {
                    pairs.push_back({BaseMosaicTargetName(joined), filter});
                }
            }
        }
        // Joined targets often share a base name with the row's own, which repeats pairs. Base
        // names A, A and B under one filter leave two pairs, and each is written once.
        std::vector<std::pair<std::string, std::string>> distinct;
        for (auto& pair : pairs) {
            if (std::ranges::find(distinct, pair) == distinct.end()) {
                distinct.push_back(std::move(pair));
            }
        }
        for (const auto& [target, filter] : distinct) {
            // Caught for each pair, so a failed write does not keep the rest from being stored.
            try {
                store->Set(target, filter, static_cast<CameraFilterType>(row->TypeIndex()));
            } catch (const ScanStoreError&) {
                // The type is asked again next time; the workflows still start with the type chosen now.
            }
        }
    }
    emit FilterTypesChanged();
}

} // namespace halvorn::app
