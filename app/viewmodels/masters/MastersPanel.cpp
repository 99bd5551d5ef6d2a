/*
 * Fills the stack card's four lists of masters, keeps the choice in each and turns the choices
 * into the plan for a run. Refill asks the library what suits the first frame, FillList settles
 * each choice, and Pick takes changes. Searches and file reading go through the runner with a copy
 * of the library; an answer is dropped once the panel is gone, otherwise it refills the lists and
 * the hint. A session of all nights also gets a row per night, whose choices go to the nights'
 * store. While m_refilling is set, a pick does not count as the user's and sends no signal.
 */
#include "viewmodels/masters/MastersPanel.h"

#include "common/ReaderErrors.h"
#include "stores/MasterLibrary.h"
#include "stores/NightMastersStore.h"
#include "stores/ScanDatabaseError.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/FolderPaths.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/masters/MasterRules.h"
#include "viewmodels/masters/MastersNearFrames.h"
#include "viewmodels/masters/NightMasters.h"
#include "viewmodels/masters/NightMastersRow.h"
#include "viewmodels/records/SessionGroup.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

QString FileNameOf(const QString& path) {
    return FromStd(fs::path(path.toStdString()).filename().string());
}

// Sets a flag for the length of a scope, also when the scope throws.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    // Clears the flag instead of restoring its former value, so scopes on one flag must not be
    // nested: the inner one would end the outer one early. Pick opens its scope only while
    // m_refilling is off.
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

QString Plural(int count, const char* noun) {
    return QString::number(count) + " " + noun + (count == 1 ? "" : "s");
}

} // namespace

MastersPanel::MastersPanel(Needs needs, QObject* parent)
    : QObject(parent), m_needs(std::move(needs)), m_nightRows(std::make_shared<NightRowList>()),
      m_near(std::make_shared<MastersNearFrames>()),
      m_alive(std::make_shared<bool>(true)) {
    // Every list starts with "None" and FillList keeps it first, so no list is ever empty.
    // Selected depends on this.
    for (auto& list : m_choices) {
        list = {MasterChoice::None()};
    }
}

MastersPanel::~MastersPanel() = default;

// The first frame speaks for the whole stack. Without frames there is no profile, and Refill then
// leaves each list with "None" alone.
std::optional<LightProfile> MastersPanel::StackProfile() const {
    const auto& frames = m_needs.StackFrames();
    if (frames.empty()) {
        return std::nullopt;
    }
    return LightProfile::From(frames.front()->Result());
}

bool MastersPanel::IsAllNights(const SessionGroup* session) {
    return session != nullptr && session->IsAllNights();
}

QVariantList MastersPanel::ListOf(MasterKind kind) const {
    QVariantList list;
    for (const MasterChoice& choice : m_choices[Index(kind)]) {
        list.append(choice.ToMap());
    }
    return list;
}

const MasterChoice& MastersPanel::Selected(MasterKind kind) const {
    const auto& list = m_choices[Index(kind)];
    // The clamp needs at least one entry, since for an empty list its upper bound would be -1,
    // below the lower one.
    return list[static_cast<std::size_t>(std::clamp(m_selected[Index(kind)], 0, static_cast<int>(list.size()) - 1))];
}

QList<QObject*> MastersPanel::StackNightObjects() const {
    QList<QObject*> rows;
    for (const auto& row : *m_nightRows) {
        rows.append(row.get());
    }
    return rows;
}

// Tries the chosen flat's folder, then the chosen dark's, then that of the first frame; empty when
// there is none of these.
QString MastersPanel::SuggestedFolder() const {
    for (MasterKind kind : {MasterKind::Flat, MasterKind::Dark}) {
        if (const auto path = Selected(kind).Path()) {
            return FolderPaths::FolderOf(FromStd(*path));
        }
    }
    const auto& frames = m_needs.StackFrames();
    return frames.empty() ? QString() : FolderPaths::FolderOf(FromStd(frames.front()->Result().Path));
}

std::vector<MasterMatch> MastersPanel::CandidatesOf(MasterKind kind, const LightProfile& profile,
                                                    std::optional<double> flatExposure) const {
    MasterLibrary* library = m_needs.Library();
    if (library == nullptr) {
        return {};
    }
    try {
        // The flat's exposure is passed on for dark flats only. A failing library shows its
        // message on the card and gives an empty list, so the caller carries on with "None".
        return library->Candidates(kind, profile, kind == MasterKind::DarkFlat ? flatExposure : std::nullopt);
    } catch (const std::runtime_error& error) {
        m_needs.SetProblem(FromStd(error.what()));
        return {};
    }
}

// Rebuilds one list and settles its choice in a fixed order: the preferred path, then the former
// choice unless a recommendation is wanted, then the first recommended entry if one is wanted, and
// at last "None". With the former dark gone from the candidates and chooseRecommended false, the
// result is "None", not another dark.
void MastersPanel::FillList(MasterKind kind, const std::vector<MasterMatch>& candidates, bool chooseRecommended,
                            const std::optional<std::string>& preferred) {
    // Read before the list is replaced, because the selected index means nothing in the new one.
    const std::optional<std::string> before = Selected(kind).Path();
    std::vector<MasterChoice> list{MasterChoice::None()};
    for (const MasterMatch& match : candidates) {
        // Masters for another filter are not offered, but they stay in m_candidates. That is how
        // the hint can tell "no flat for this filter" from "no flat at all".
        if (match.FilterMatches) {
            list.push_back({.Master = match.Master,
                            .Display = match.Display(),
                            .Recommended = MasterRules::IsRecommended(kind, match)});
        }
    }
    const auto find = [&](const auto& test) {
        const auto it = std::ranges::find_if(list, test);
        return it == list.end() ? -1 : static_cast<int>(it - list.begin());
    };
    int selected = -1;
    // An empty preference must not be searched for: it would equal the path of "None" and end the
    // choice there.
    if (preferred) {
        selected = find([&](const MasterChoice& choice) { return choice.Path() == preferred; });
    }
    if (selected < 0 && !chooseRecommended && before) {
        selected = find([&](const MasterChoice& choice) { return choice.Path() == before; });
    }
    if (selected < 0 && chooseRecommended) {
        selected = find([](const MasterChoice& choice) { return choice.Recommended; });
    }
    m_candidates[Index(kind)] = candidates;
    m_choices[Index(kind)] = std::move(list);
    m_selected[Index(kind)] = std::max(selected, 0);
}

void MastersPanel::Refill(bool chooseRecommended, const std::optional<std::string>& preferred) {
    {
        const FlagScope refilling(m_refilling);
        const std::optional<LightProfile> profile = StackProfile();
        const auto candidates = [&](MasterKind kind, std::optional<double> flatExposure) {
            return profile ? CandidatesOf(kind, *profile, flatExposure) : std::vector<MasterMatch>{};
        };
        FillList(MasterKind::Dark, candidates(MasterKind::Dark, std::nullopt), chooseRecommended, preferred);
        FillList(MasterKind::Flat, candidates(MasterKind::Flat, std::nullopt), chooseRecommended, preferred);
        const auto& flat = Selected(MasterKind::Flat).Master;
        // Must follow the flat's list, since the dark flats are looked up by the exposure of the
        // flat just selected.
        FillList(MasterKind::DarkFlat, candidates(MasterKind::DarkFlat, flat ? flat->Exposure : std::nullopt),
                 chooseRecommended, preferred);
        FillList(MasterKind::Bias, candidates(MasterKind::Bias, std::nullopt), chooseRecommended, preferred);
        if (chooseRecommended) {
            const MasterRules::Hint hint = MasterRules::HintOf(
                {.Dark = Selected(MasterKind::Dark).Master,
                 .Flat = Selected(MasterKind::Flat).Master,
                 .DarkFlat = Selected(MasterKind::DarkFlat).Master,
                 .Bias = Selected(MasterKind::Bias).Master,
                 .Darks = m_candidates[Index(MasterKind::Dark)],
                 .HasFlats = !m_candidates[Index(MasterKind::Flat)].empty(),
                 .LightExposure = profile ? profile->Exposure : std::nullopt,
                 .Filter = profile ? profile->Filter : std::nullopt});
            // The hint can name a dark that no rule recommended, to be scaled to the lights.
            // Picking it under m_refilling keeps it from being recorded as the user's choice.
            if (hint.DarkToSelect) {
                PickPath(MasterKind::Dark, hint.DarkToSelect);
            }
            m_hint = hint.Text;
        }
    }
    // Sent after the scope has ended, so a listener that picks an entry in answer is treated as
    // the user again.
    emit ChoicesChanged();
    emit HintChanged();
}

// No path selects "None". False means that the list holds no such master, and the choice stays as
// it was.
bool MastersPanel::PickPath(MasterKind kind, const std::optional<std::string>& path) {
    const auto& list = m_choices[Index(kind)];
    const auto it = std::ranges::find_if(list, [&](const MasterChoice& choice) { return choice.Path() == path; });
    if (it == list.end()) {
        return false;
    }
    Pick(kind, static_cast<int>(it - list.begin()));
    return true;
}

void MastersPanel::Pick(MasterKind kind, int index) {
    const auto& list = m_choices[Index(kind)];
    if (index < 0 || index >= static_cast<int>(list.size())) {
        return;
    }
    if (!m_refilling) {
        m_userPicked[Index(kind)] = true; // also a pick of the entry shown: the user chose it
    }
    if (m_selected[Index(kind)] == index) {
        return;
    }
    m_selected[Index(kind)] = index;
    if (kind == MasterKind::Flat && !m_refilling) {
        // The dark flats are those of the new flat's exposure.
        if (const std::optional<LightProfile> profile = StackProfile()) {
            // This scope closes before the test below, so the change of the flat is still
            // announced, once, with the dark flats already renewed. The former dark flat stays
            // chosen if it suits the new flat too, otherwise the choice falls to "None".
            const FlagScope refilling(m_refilling);
            const auto& flat = Selected(MasterKind::Flat).Master;
            FillList(MasterKind::DarkFlat,
                     CandidatesOf(MasterKind::DarkFlat, *profile, flat ? flat->Exposure : std::nullopt), false,
                     std::nullopt);
        }
    }
    if (!m_refilling) {
        emit ChoicesChanged();
    }
}

void MastersPanel::SelectFirstRecommended(MasterKind kind) {
    // Fills a gap only: a chosen master stays, and so does a "None" the user picked on purpose. It
    // sends no signal, so the caller has to refill or announce the change.
    if (Selected(kind).Master || m_userPicked[Index(kind)]) {
        return;
    }
    const auto& list = m_choices[Index(kind)];
    const auto it = std::ranges::find_if(list, [](const MasterChoice& choice) { return choice.Recommended; });
    if (it != list.end()) {
        m_selected[Index(kind)] = static_cast<int>(it - list.begin());
    }
}

void MastersPanel::SetHint(const QString& hint) {
    if (m_hint != hint) {
        m_hint = hint;
        emit HintChanged();
    }
}

void MastersPanel::SetFindingFolder(bool on) {
    if (m_findingFolder != on) {
        m_findingFolder = on;
        emit BusyChanged();
    }
}

// The order counts: the recorded picks are cleared and the recommended masters chosen first, then
// the nights may replace the hint with their own, and the search comes last because its answer
// builds on both.
void MastersPanel::OnCardOpened() {
    m_foundNear = 0;
    m_userPicked = {false, false, false, false};
    Refill(true);
    RefreshStackNights();
    FindMastersForStack();
}

// Other frames may suit other masters, so the lists are renewed, but a choice that is still
// offered is kept and no recommendation is forced on the user.
void MastersPanel::OnFramesChanged() {
    Refill(false);
    RefreshStackNights();
}

void MastersPanel::AutoAssignMasters() {
    m_needs.SetProblem({});
    m_userPicked = {false, false, false, false};
    Refill(true);
    if (m_multiNight) {
        if (NightMastersStore* store = m_needs.Nights()) {
            // The nights' own choices are removed as well; otherwise the rows rebuilt below would
            // still show them.
            Written([&] { NightMasters::ClearNightChoices(*store, m_needs.StackFrames()); });
        }
        RefreshStackNights();
    }
}

// Searches around the given frames and passes the number of new masters to `done`. Without a
// library or frames `done` is called at once, before this returns; a search that fails or is
// cancelled reports 0.
void MastersPanel::FindNear(const std::vector<FrameRow*>& frames, std::function<void(int)> done) {
    MasterLibrary* library = m_needs.Library();
    if (library == nullptr || frames.empty()) {
        done(0);
        return;
    }
    std::vector<std::string> folders;
    for (const FrameRow* row : frames) {
        const std::string folder = fs::path(row->Result().Path).parent_path().string();
        if (!folder.empty() && std::ranges::find(folders, folder) == folders.end()) {
            folders.push_back(folder);
        }
    }
    // The work owns all it uses: copies of the library, the folders and the remembered settings,
    // and a share in m_near. It can therefore finish after the panel is gone, and a later change
    // of the settings does not reach it.
    m_needs.Runner.Start<int>(
        [near = m_near, copy = *library, folders = std::move(folders),
         remembered = m_needs.Settings.Settings().CalibrationFolders](std::stop_token) {
            return near->FindNear(copy, MastersNearFrames::PlacesNear(folders, remembered));
        },
        [alive = std::weak_ptr<bool>(m_alive), done = std::move(done)](Outcome<int> outcome) {
            // m_alive goes away with the panel, so an expired pointer means that `done` may refer
            // to a panel that no longer exists.
            if (!alive.expired()) {
                done(outcome.HasValue() ? outcome.Value() : 0);
            }
        });
}

void MastersPanel::FindMastersForStack() {
    if (m_needs.Library() == nullptr || m_needs.StackFrames().empty()) {
        return;
    }
    // Counted before the search starts, because its callback counts down again. A count rather
    // than a flag lets searches overlap.
    ++m_findingNear;
    emit BusyChanged();
    FindNear(m_needs.StackFrames(), [this](int found) {
            --m_findingNear;
            m_foundNear = found;
            // The lists are left alone when nothing new turned up, when the card is hidden or
            // while a stack is running.
            if (found > 0 && m_needs.StackVisible() && !m_needs.State.StackCardRunning()) {
                // The first refill brings the new masters into the lists, so that the next calls
                // can select among them. The second one looks up the dark flats for the flat just
                // selected and announces the result.
                Refill(false);
                SelectFirstRecommended(MasterKind::Flat);
                SelectFirstRecommended(MasterKind::Dark);
                SelectFirstRecommended(MasterKind::Bias);
                Refill(false);
                if (m_multiNight) {
                    RefreshStackNights();
                }
                // The hint describes the masters now chosen, not those before they were found.
                const std::optional<LightProfile> profile = StackProfile();
                const MasterRules::Hint hint = MasterRules::HintOf(
                    {.Dark = Selected(MasterKind::Dark).Master,
                     .Flat = Selected(MasterKind::Flat).Master,
                     .DarkFlat = Selected(MasterKind::DarkFlat).Master,
                     .Bias = Selected(MasterKind::Bias).Master,
                     .Darks = m_candidates[Index(MasterKind::Dark)],
                     .HasFlats = !m_candidates[Index(MasterKind::Flat)].empty(),
                     .LightExposure = profile ? profile->Exposure : std::nullopt,
                     .Filter = profile ? profile->Filter : std::nullopt});
                // With several nights the standing hint is the one about their warnings, which
                // RefreshStackNights has just renewed, so it is kept in place of the hint for the
                // shared masters.
                const QString standing = m_multiNight ? m_hint : hint.Text;
                const QString found = QStringLiteral("Found ") + Plural(m_foundNear, "master") + " near the lights.";
                SetHint(standing.isEmpty() ? found : found + " " + standing);
            }
            emit BusyChanged();
        });
}

void MastersPanel::AddMaster(int kind, const QString& path) {
    MasterLibrary* library = m_needs.Library();
    const std::optional<LightProfile> profile = StackProfile();
    // The kind arrives as a plain number and is cast to an index into four lists below, so values
    // outside 0 to 3 must stop here.
    if (library == nullptr || !profile || kind < 0 || kind > 3 || path.isEmpty()) {
        return;
    }
    const auto masterKind = static_cast<MasterKind>(kind);
    struct Added {
        MasterInfo Info;
        bool WrongSize = false;
    };
    ++m_adding;
    emit BusyChanged();
    m_needs.Runner.Start<Added>(
        [copy = *library, file = path.toStdString(), masterKind, width = profile->Width,
         height = profile->Height](std::stop_token) {
            // The master's size is known only once the library has read it, so the file is
            // remembered first and forgotten again if it does not fit. A 3000x2000 dark for
            // 6000x4000 frames is dropped this way, and both sizes are shown to the user.
            Added added{.Info = copy.Remember(file, masterKind)};
            if (added.Info.Width != width || added.Info.Height != height) {
                copy.Forget(file);
                added.WrongSize = true;
            }
            return added;
        },
        [this, alive = std::weak_ptr<bool>(m_alive), path, masterKind, profile](Outcome<Added> outcome) {
            if (alive.expired()) {
                return;
            }
            // Done before the outcome is looked at, so that a failed or cancelled reading also
            // ends the busy state.
            --m_adding;
            emit BusyChanged();
            const QString name = FileNameOf(path);
            if (!outcome.HasValue()) {
                if (outcome.IsFailed()) {
                    m_needs.SetProblem(QStringLiteral("Could not read ") + name + ": " + FromStd(outcome.Error()));
                }
                return;
            }
            const Added& added = outcome.Value();
            if (added.WrongSize) {
                m_needs.SetProblem(name + " is " + QString::number(added.Info.Width) + "x" +
                                   QString::number(added.Info.Height) + ", the frames are " +
                                   QString::number(profile->Width) + "x" + QString::number(profile->Height) +
                                   " - it cannot be used on them.");
                return;
            }
            m_needs.SetProblem({});
            // The new path is offered to all four lists. Only a list that holds it changes its
            // choice, the others keep theirs.
            Refill(false, added.Info.Path);
            // A file can be read and still not be offered, for example a flat for another filter,
            // which FillList leaves out. The user is told instead of finding the list unchanged.
            if (Selected(masterKind).Path() != added.Info.Path) {
                m_needs.SetProblem(name + " was not added.");
            }
        });
}

void MastersPanel::FindMasters(const QString& folder) {
    MasterLibrary* library = m_needs.Library();
    const std::optional<LightProfile> profile = StackProfile();
    if (library == nullptr || !profile || m_findingFolder || folder.isEmpty()) {
        return;
    }
    SetFindingFolder(true);
    m_needs.SetProblem({});
    SetHint(QStringLiteral("Looking for masters in ") + folder + "…");
    m_needs.Runner.Start<MastersNearFrames::Remembered>(
        [copy = *library, path = folder.toStdString()](std::stop_token stop) {
            return MastersNearFrames::RememberIn(copy, path, stop);
        },
        [this, alive = std::weak_ptr<bool>(m_alive), folder, profile](Outcome<MastersNearFrames::Remembered> outcome) {
            if (alive.expired()) {
                return;
            }
            SetFindingFolder(false);
            if (!outcome.HasValue()) {
                if (outcome.IsFailed()) {
                    m_needs.SetProblem(QStringLiteral("Could not read ") + folder + ": " + FromStd(outcome.Error()));
                }
                return;
            }
            const MastersNearFrames::Remembered& found = outcome.Value();
            // Remembered only after a successful scan, so that FindNear looks there for later
            // stacks too.
            RememberCalibrationFolder(folder.toStdString());
            // This also replaces the "Looking for masters" line in m_hint, so the summary below is
            // put above a fresh hint.
            Refill(true);
            int nights = 0;
            if (m_multiNight) {
                if (NightMastersStore* store = m_needs.Nights(); store != nullptr && m_needs.Library() != nullptr) {
                    // The nights are assigned before their rows are rebuilt, so the rows already
                    // show the masters from this folder.
                    Written([&] {
                        nights = NightMasters(*m_needs.Library(), store)
                                     .AssignNightsFrom(m_needs.StackFrames(), folder.toStdString());
                    });
                }
                RefreshStackNights();
            }
            QString summary;
            if (found.Count > 0) {
                std::array<int, 4> kinds{};
                for (const FoundMaster& master : found.Scan.Masters) {
                    ++kinds[Index(master.Kind)];
                }
                const int otherSize = static_cast<int>(std::ranges::count_if(found.Masters, [&](const MasterInfo& info) {
                    return info.Width != profile->Width || info.Height != profile->Height;
                }));
                summary = QStringLiteral("Found ") + Plural(found.Count, "master") + ": " +
                          QString::number(kinds[Index(MasterKind::Dark)]) + " dark, " +
                          QString::number(kinds[Index(MasterKind::Flat)]) + " flat, " +
                          QString::number(kinds[Index(MasterKind::DarkFlat)]) + " dark flat, " +
                          QString::number(kinds[Index(MasterKind::Bias)]) + " bias";
                if (otherSize > 0) {
                    summary += "; " + QString::number(otherSize) + " of another size or camera, not usable here";
                }
                summary += ".";
                if (nights > 0) {
                    summary += " Used for " + Plural(nights, "night") + ".";
                }
            } else {
                summary = QStringLiteral("No master calibration frames found in ") + folder + " (" +
                          QString::number(found.Scan.FilesLooked) + " files looked at).";
            }
            SetHint(m_hint.isEmpty() ? summary : summary + "\n" + m_hint);
        });
}

// The shared masters are always filled in. Masters per night are added only for a session of all
// nights with a library at hand, and they are looked up for the shared exposure.
MasterPlan MastersPanel::PlanForRun() const {
    const std::optional<LightProfile> profile = StackProfile();
    MasterPlan plan{.Shared = {.Dark = Selected(MasterKind::Dark).Path(),
                               .Bias = Selected(MasterKind::Bias).Path(),
                               .Flat = Selected(MasterKind::Flat).Path(),
                               .Exposure = profile ? profile->Exposure : std::nullopt,
                               .DarkFlat = Selected(MasterKind::DarkFlat).Path()}};
    MasterLibrary* library = m_needs.Library();
    if (IsAllNights(m_needs.Session()) && library != nullptr) {
        plan.PerFrame = NightMasters(*library, m_needs.Nights()).MastersPerNight(m_needs.StackFrames(),
                                                                               plan.Shared.Exposure);
    }
    return plan;
}

void MastersPanel::MarkUsed(const MasterPlan& plan) {
    MasterLibrary* library = m_needs.Library();
    if (library == nullptr) {
        return;
    }
    std::vector<std::string> used;
    const auto add = [&](const MasterSet& set) {
        for (const auto& path : {set.Dark, set.Flat, set.DarkFlat, set.Bias}) {
            // Sets of different frames or nights often name the same file; each path is kept once,
            // so it is touched once per run.
            if (path && std::ranges::find(used, *path) == used.end()) {
                used.push_back(*path);
            }
        }
    };
    // The shared masters are not marked when the plan goes by night.
    if (plan.PerNight()) {
        std::ranges::for_each(plan.PerFrame, add);
    } else {
        add(plan.Shared);
    }
    m_needs.Runner.Start<int>(
        [copy = *library, used = std::move(used)](std::stop_token) {
            for (const std::string& path : used) {
                copy.Touch(path);
            }
            return 0;
        },
        {});
}

void MastersPanel::RefreshStackNights() {
    // A new list instead of a cleared one: once the old list is let go, the weak pointers held by
    // its rows' actions and by running folder searches expire, and late answers for it are
    // dropped.
    m_nightRows = std::make_shared<NightRowList>();
    MasterLibrary* library = m_needs.Library();
    // A session of all nights whose frames come from a single night is treated like an ordinary
    // stack. Without a library several nights still count as such, but no rows are made.
    m_multiNight =
        IsAllNights(m_needs.Session()) && NightMasters::NightsOf(m_needs.StackFrames()).size() >= 2;
    if (m_multiNight && library != nullptr) {
        *m_nightRows = NightMasters(*library, m_needs.Nights()).NightMasterRows(m_needs.StackFrames());
        WireNights(m_nightRows);
        UpdateNightsHint();
    }
    emit NightsChanged();
}

// Rows for any set of frames, wired like the card's own but not stored here: the caller's pointer
// keeps the list and its actions alive.
std::shared_ptr<MastersPanel::NightRowList> MastersPanel::NightRowsFor(const std::vector<FrameRow*>& frames) {
    auto rows = std::make_shared<NightRowList>();
    if (MasterLibrary* library = m_needs.Library()) {
        *rows = NightMasters(*library, m_needs.Nights()).NightMasterRows(frames);
        WireNights(rows);
    }
    return rows;
}

void MastersPanel::WireNights(const std::shared_ptr<NightRowList>& rows) {
    // The rows' actions reach their list only while it lives: a list dropped with its dialog takes no late answer.
    const std::weak_ptr<NightRowList> list = rows;
    for (const auto& row : *rows) {
        row->OnPicked = [this](NightMastersRow& picked, MasterKind kind) { OnNightPicked(picked, kind); };
        // The pointer must stay weak. The list owns the rows and the rows own these actions, so a
        // strong one would close a circle and the list would never be freed.
        row->OnCopy = [this, list](NightMastersRow& target) {
            if (const auto held = list.lock()) OnNightCopy(*held, target);
        };
        row->OnFolder = [this, list](NightMastersRow& target, const QString& folder) {
            OnNightFolder(list, target, folder);
        };
    }
}

void MastersPanel::RefillNights(NightRowList& rows) {
    if (MasterLibrary* library = m_needs.Library()) {
        const NightMasters nights(*library, m_needs.Nights());
        for (const auto& row : rows) {
            nights.FillNightRow(*row);
        }
    }
    UpdateNightsHint();
}

void MastersPanel::OnNightPicked(NightMastersRow& row, MasterKind kind) {
    const MasterOption& option = row.Chosen(kind);
    if (NightMastersStore* store = m_needs.Nights()) {
        Written([&] {
            // Three cases have to stay apart in the store: no value for the automatic choice, an
            // empty path for a deliberate "None", and the path of a master.
            store->Set(row.KeyText(), kind,
                       option.Automatic ? std::nullopt : std::optional(option.Path.value_or(std::string())));
        });
    }
    if (MasterLibrary* library = m_needs.Library()) {
        // The row is filled again after the choice is stored, since its other lists and its
        // warning may depend on it.
        NightMasters(*library, m_needs.Nights()).FillNightRow(row);
    }
    UpdateNightsHint();
}

void MastersPanel::OnNightCopy(NightRowList& rows, NightMastersRow& row) {
    MasterLibrary* library = m_needs.Library();
    NightMastersStore* store = m_needs.Nights();
    const auto it = std::ranges::find_if(rows, [&](const auto& held) { return held.get() == &row; });
    // The first row has no night before it to copy from, and a row that is not in this list has no
    // neighbour at all.
    if (library == nullptr || store == nullptr || it == rows.begin() || it == rows.end()) {
        return;
    }
    const NightMastersRow& previous = **(it - 1);
    const QString note = QStringLiteral("same as ") + previous.Label();
    // Both writes share one guard: if copying the choices fails in the database, the note is not
    // stored either.
    Written([&] {
        NightMasters(*library, store).CopyNightFrom(previous, row);
        store->SetNote(row.KeyText(), note.toStdString());
    });
    RefillNights(rows);
    row.SetNote(note, true);
}

// Scans a folder for the sake of one night and gives that night the masters which suit it. The row
// and its list may vanish meanwhile, so both are held weakly and checked when the answer comes.
void MastersPanel::OnNightFolder(const std::weak_ptr<NightRowList>& rows, NightMastersRow& row,
                                 const QString& folder) {
    MasterLibrary* library = m_needs.Library();
    if (library == nullptr) {
        return;
    }
    row.SetFinding(true);
    row.SetNote(QStringLiteral("Looking…"), row.IsDone());
    ++m_adding;
    emit BusyChanged();
    QPointer<NightMastersRow> target(&row);
    m_needs.Runner.Start<int>(
        [copy = *library, path = folder.toStdString()](std::stop_token stop) {
            return MastersNearFrames::RememberIn(copy, path, stop).Count;
        },
        [this, alive = std::weak_ptr<bool>(m_alive), rows, target, folder](Outcome<int> outcome) {
            if (alive.expired()) {
                return;
            }
            // Counted down before the row is checked; otherwise a closed dialog would leave the
            // panel busy for good.
            --m_adding;
            emit BusyChanged();
            const std::shared_ptr<NightRowList> list = rows.lock();
            if (target.isNull() || list == nullptr) {
                return;
            }
            NightMastersRow& row = *target;
            row.SetFinding(false);
            if (!outcome.HasValue()) {
                if (outcome.IsFailed()) {
                    row.SetNote(QStringLiteral("could not read the folder: ") + FromStd(outcome.Error()), false);
                }
                return;
            }
            RememberCalibrationFolder(folder.toStdString());
            MasterLibrary* library = m_needs.Library();
            std::vector<MasterKind> kinds;
            if (library != nullptr) {
                Written([&] {
                    kinds = NightMasters(*library, m_needs.Nights())
                                .AssignNightFrom(row.KeyText(), row.Profile(), folder.toStdString());
                });
            }
            // The whole list is refilled, not just this row, because the masters now in the
            // library may suit the other nights too.
            RefillNights(*list);
            QString name = folder;
            // "/astro/flats/" would give an empty last section, so trailing slashes go first and
            // the note says "flats". A lone "/" is left as it is.
            while (name.size() > 1 && name.endsWith('/')) {
                name.chop(1);
            }
            name = name.section('/', -1);
            if (kinds.empty()) {
                // Tells a folder without any remembered master from one whose masters do not fit
                // this night.
                row.SetNote(outcome.Value() < 1 ? QStringLiteral("no masters in ") + name
                                                : QStringLiteral("nothing in ") + name + " suits this night",
                            false);
                return;
            }
            QStringList words;
            for (MasterKind kind : kinds) {
                words.append(FromStd(std::string(MasterKindWords(kind))));
            }
            const QString note = words.join(", ") + " from " + name;
            if (NightMastersStore* store = m_needs.Nights()) {
                Written([&] { store->SetNote(row.KeyText(), note.toStdString()); });
            }
            row.SetNote(note, true);
        });
}

// Runs a write to the nights' store and turns a database error into a message on the card, so the
// caller goes on to refresh its rows. Other exceptions are not caught here.
void MastersPanel::Written(const std::function<void()>& write) {
    try {
        write();
    } catch (const ScanDatabaseError& error) {
        // The store keeps the choice in memory; the card says that it will not outlast the program.
        m_needs.SetProblem(FromStd(error.what()));
    }
}

void MastersPanel::RememberCalibrationFolder(const std::string& folder) {
    auto& folders = m_needs.Settings.Settings().CalibrationFolders;
    // A folder already listed asks for no saving, so repeated searches of the same place leave the
    // settings alone.
    if (std::ranges::find(folders, folder) == folders.end()) {
        folders.push_back(folder);
        m_needs.Settings.Request();
    }
}

// Counts the warnings in the card's own rows: with 2 warned of 5 the hint begins "2 of 5 nights
// need a look". Without a warning the hint is emptied, which is why the text about found masters
// allows for an empty one.
void MastersPanel::UpdateNightsHint() {
    const auto warned = std::ranges::count_if(*m_nightRows, [](const auto& row) { return !row->Warning().isEmpty(); });
    SetHint(warned < 1 ? QString()
                       : QString::number(warned) + " of " + QString::number(m_nightRows->size()) +
                             " nights need a look (\u26A0): point at a night for why.");
}

} // namespace halvorn::app
