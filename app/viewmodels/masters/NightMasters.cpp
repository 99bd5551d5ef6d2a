/*
 * Works out which master files each night of a stack uses and writes the choices made for a night.
 * Frames are grouped by session, the first frame of a group supplies the profile the library's
 * candidates are matched against, and a stored choice wins over the automatic pick. NightSet does
 * that resolving for the run's sets, the rows on display and the copying of one night to another.
 * The flat is settled before the dark flat, because dark flats are looked up with the flat's
 * exposure.
 */
#include "viewmodels/masters/NightMasters.h"

#include "stores/MasterLibrary.h"
#include "stores/NightMastersStore.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/masters/MasterRules.h"
#include "viewmodels/masters/NightMastersRow.h"
#include "viewmodels/records/SessionGroup.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

constexpr auto HalfDay = std::chrono::hours(12);
constexpr std::array<MasterKind, 4> FillOrder = {MasterKind::Flat, MasterKind::Dark, MasterKind::DarkFlat,
                                                 MasterKind::Bias};

std::string FolderOf(const std::string& path) {
    return fs::path(path).parent_path().string();
}

// Inside the folder or one of its subfolders: "/"-separated prefixes compared exactly.
bool IsInside(const std::string& path, std::string folder) {
    // Trailing slashes are dropped and one is put back for the comparison, so "/cal/" and "/cal"
    // act alike: "/cal/flats/f.fits" is inside, "/cal2/f.fits" is not.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return path.starts_with(folder + "/");
}

// The first recommended match in the order given, or null. The pointer leads into `matches`, so
// the vector must outlive its use; a temporary vector works only when PathOf copies the path
// within the same expression.
const MasterMatch* FirstGood(MasterKind kind, const std::vector<MasterMatch>& matches) {
    const auto it = std::ranges::find_if(matches, [&](const MasterMatch& m) { return MasterRules::IsRecommended(kind, m); });
    return it == matches.end() ? nullptr : &*it;
}

std::optional<std::string> PathOf(const MasterMatch* match) {
    return match != nullptr ? std::optional(match->Master.Path) : std::nullopt;
}

// A stored state as a path: none for "no master" (the empty text).
std::optional<std::string> AsPath(const std::optional<std::string>& stored) {
    // "No choice stored" and "no master chosen" both come out as none here, so a caller that must
    // tell them apart tests the stored value first.
    return stored && !stored->empty() ? stored : std::nullopt;
}

QString FileName(const std::string& path) {
    return QString::fromStdString(fs::path(path).filename().string());
}

} // namespace

// The store may be null: every kind then resolves automatically, and copying or assigning a night
// does nothing.
NightMasters::NightMasters(const MasterLibrary& library, NightMastersStore* store)
    : m_library(library), m_store(store) {}

// Groups the frames by session pointer. Frames without a session are left out, and a group is
// created together with its first frame, so callers may take front() of any group.
std::vector<NightMasters::Night> NightMasters::NightsOf(const std::vector<FrameRow*>& rows) {
    std::vector<Night> nights;
    for (FrameRow* row : rows) {
        SessionGroup* session = row->Session();
        if (session == nullptr) {
            continue;
        }
        const auto it = std::ranges::find_if(nights, [&](const Night& night) { return night.first == session; });
        if (it == nights.end()) {
            nights.push_back({session, {row}});
        } else {
            it->second.push_back(row);
        }
    }
    // A stable sort, so sessions with equal Night() values stay in the order in which their first
    // frames came.
    std::ranges::stable_sort(nights, [](const Night& a, const Night& b) { return a.first->Night() < b.first->Night(); });
    return nights;
}

QString NightMasters::NightLabel(const SessionGroup& session, const LightProfile& profile) {
    if (!profile.Date) {
        return session.Night();
    }
    // Going back twelve hours gives the whole span from noon to noon the date of its evening: a
    // frame of 6 May 01:30 becomes 5 May 13:30 and is labelled with 5 May, as is one taken on 5
    // May at 22:00.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>((*profile.Date - HalfDay).time_since_epoch()).count();
    return QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::utc()), QStringLiteral("d MMM yyyy"));
}

void NightMasters::ClearNightChoices(NightMastersStore& store, const std::vector<FrameRow*>& rows) {
    for (const Night& night : NightsOf(rows)) {
        store.Clear(night.first->Key().toStdString());
    }
}

// The flat's exposure is passed on for dark flats alone, so callers may hand it over for any kind.
// Only std::runtime_error is turned into an empty list; other exceptions reach the caller.
std::vector<MasterMatch> NightMasters::Candidates(MasterKind kind, const LightProfile& profile,
                                                  std::optional<double> flatExposure) const {
    try {
        return m_library.Candidates(kind, profile, kind == MasterKind::DarkFlat ? flatExposure : std::nullopt);
    } catch (const std::runtime_error&) {
        return {}; // an unreadable library offers nothing; the card's own lists say so
    }
}

// Three answers are possible: none when nothing was chosen and the automatic pick applies, the
// empty text for an explicit "no master", or the path chosen.
std::optional<std::string> NightMasters::Stored(const std::string& night, MasterKind kind) const {
    return m_store != nullptr ? m_store->Get(night, kind) : std::nullopt;
}

// Finds the flat by its exact path among the profile's candidates. None comes back without a flat,
// for a flat the candidates don't contain, and for one whose exposure is unknown.
std::optional<double> NightMasters::ExposureOfFlat(const LightProfile& profile,
                                                   const std::optional<std::string>& flat) const {
    if (!flat) {
        return std::nullopt;
    }
    for (const MasterMatch& match : Candidates(MasterKind::Flat, profile, std::nullopt)) {
        if (match.Master.Path == *flat) {
            return match.Master.Exposure;
        }
    }
    return std::nullopt;
}

// Flats are picked by nearness to the profile; for the other kinds the first recommended candidate
// in the library's order wins. Stored choices play no part.
std::optional<std::string> NightMasters::AutomaticOf(MasterKind kind, const LightProfile& profile,
                                                     std::optional<double> flatExposure) const {
    const auto matches = Candidates(kind, profile, flatExposure);
    if (kind == MasterKind::Flat) {
        const auto nearest = MasterRules::NearestFlat(matches, profile);
        return nearest ? std::optional(nearest->Master.Path) : std::nullopt;
    }
    return PathOf(FirstGood(kind, matches));
}

MasterSet NightMasters::NightSet(const std::string& night, const LightProfile& profile,
                                 std::optional<double> exposure) const {
    const auto resolve = [&](MasterKind kind, std::optional<double> flatExposure) {
        // A stored value ends the search even when it is the empty text, so an explicit "None" is
        // not replaced by an automatic master. A stored path is taken as it is, without checking
        // that the library still lists it.
        if (const auto stored = Stored(night, kind)) {
            return AsPath(stored);
        }
        return AutomaticOf(kind, profile, flatExposure);
    };
    MasterSet set;
    set.Flat = resolve(MasterKind::Flat, std::nullopt);
    const std::optional<double> flatExposure = ExposureOfFlat(profile, set.Flat);
    set.Dark = resolve(MasterKind::Dark, std::nullopt);
    set.Bias = resolve(MasterKind::Bias, std::nullopt);
    // The profile's own exposure goes first; the caller's value only fills in when the profile has
    // none.
    set.Exposure = profile.Exposure ? profile.Exposure : exposure;
    set.DarkFlat = resolve(MasterKind::DarkFlat, flatExposure);
    return set;
}

// Returns one set per frame, in the order of `rows`, so the two lists can be read by the same
// index. Unlike in NightsOf, frames without a session are kept, as leaving them out would shift
// every later entry.
std::vector<MasterSet> NightMasters::MastersPerNight(const std::vector<FrameRow*>& rows,
                                                     std::optional<double> exposure) const {
    std::map<const SessionGroup*, MasterSet> byNight;
    std::vector<MasterSet> sets;
    sets.reserve(rows.size());
    for (const FrameRow* row : rows) {
        const SessionGroup* session = row->Session();
        auto it = byNight.find(session);
        if (it == byNight.end()) {
            // Each session is resolved once, with the profile of the first frame met; its later
            // frames get copies. Frames without a session share one entry under the null pointer.
            const std::string key = session != nullptr ? session->Key().toStdString() : std::string();
            it = byNight.emplace(session, NightSet(key, LightProfile::From(row->Result()), exposure)).first;
        }
        sets.push_back(it->second);
    }
    return sets;
}

void NightMasters::FillNightRow(NightMastersRow& row) const {
    const std::string night = row.KeyText();
    const LightProfile& profile = row.Profile();
    const MasterSet set = NightSet(night, profile, profile.Exposure);
    const std::optional<double> flatExposure = ExposureOfFlat(profile, set.Flat);
    for (MasterKind kind : FillOrder) {
        const std::optional<std::string> stored = Stored(night, kind);
        // The automatic entry has to name what would apply without the stored choice. With nothing
        // stored the set already holds that pick; otherwise it holds the user's choice and the
        // automatic one is worked out separately.
        const std::optional<std::string> automatic = stored ? AutomaticOf(kind, profile, flatExposure) : set.Of(kind);
        std::vector<MasterMatch> matches = Candidates(kind, profile, flatExposure);
        std::vector<MasterOption> options;
        if (automatic) {
            options.push_back({.Display = QStringLiteral("Automatic: ") + FileName(*automatic),
                               .Automatic = true,
                               .Short = QStringLiteral("Auto \u00B7 ") +
                                        MasterRules::ShortOf(kind, std::nullopt, *automatic)});
            // The short text made from the path alone is replaced by one made from the master's
            // own facts once the candidate is found.
            for (const MasterMatch& match : matches) {
                if (match.Master.Path == *automatic) {
                    options.back().Short = QStringLiteral("Auto \u00B7 ") +
                                           MasterRules::ShortOf(kind, match.Master, *automatic);
                }
            }
        } else {
            options.push_back({.Display = QStringLiteral("Automatic: none found"),
                               .Automatic = true,
                               .Short = QStringLiteral("None found")});
        }
        // Position matters: "Automatic" is entry 0 and "None" entry 1, and the selection below
        // relies on it. Library masters start at 2.
        options.push_back(MasterOption::None());
        if (kind == MasterKind::Flat) {
            matches = MasterRules::FlatsByNearness(std::move(matches), profile);
        }
        for (const MasterMatch& match : matches) {
            if (match.FilterMatches) {
                options.push_back({.Path = match.Master.Path,
                                   .Display = QString::fromStdString(match.Display()),
                                   .Short = MasterRules::ShortOf(kind, match.Master, match.Master.Path)});
            }
        }
        int selected = 0;
        if (stored && stored->empty()) {
            selected = 1;
        } else if (stored) {
            const auto it = std::ranges::find_if(options, [&](const MasterOption& o) { return o.Path == stored; });
            if (it == options.end()) {
                // A stored master that the list lacks, because it is no longer a candidate or its
                // filter differs, is appended so that the user's choice stays visible and
                // selected. With three masters listed at 2 to 4 it becomes entry 5.
                options.push_back({.Path = *stored,
                                   .Display = FileName(*stored),
                                   .Short = MasterRules::ShortOf(kind, std::nullopt, *stored)});
                selected = static_cast<int>(options.size()) - 1;
            } else {
                selected = static_cast<int>(it - options.begin());
            }
        }
        row.SetOptions(kind, std::move(options), selected);
    }
    std::optional<MasterInfo> flatInfo;
    // The facts stay empty when the chosen flat is not among the candidates. The warning therefore
    // also gets whether a flat is set at all, which separates an unknown flat from a missing one.
    if (set.Flat) {
        for (const MasterMatch& match : Candidates(MasterKind::Flat, profile, std::nullopt)) {
            if (match.Master.Path == *set.Flat) {
                flatInfo = match.Master;
            }
        }
    }
    const MasterRules::Warning warning =
        MasterRules::NightWarning(flatInfo, set.Flat.has_value(), set.Dark || set.Bias, profile);
    row.SetWarning(warning.Long, warning.Short);
    QString suggested;
    if (const auto& anchor = set.Flat ? set.Flat : set.Dark) {
        // Two levels up from the flat, or from the dark without a flat: "/cal/may/flats/f.fits"
        // suggests "/cal/may", where the folders of the other kinds may lie beside it. The error
        // code keeps an unreachable path from throwing; the suggestion is then empty and replaces
        // any earlier one.
        const fs::path parent = fs::path(*anchor).parent_path().parent_path();
        std::error_code error;
        if (!parent.empty() && fs::is_directory(parent, error)) {
            suggested = QString::fromStdString(parent.string());
        }
    }
    row.SetSuggestedFolder(suggested);
    // Comes last, when the options, the warning and the folder all belong to the same pass.
    row.Refreshed();
}

std::vector<std::unique_ptr<NightMastersRow>> NightMasters::NightMasterRows(const std::vector<FrameRow*>& rows) const {
    std::vector<std::unique_ptr<NightMastersRow>> made;
    for (const Night& night : NightsOf(rows)) {
        const LightProfile profile = LightProfile::From(night.second.front()->Result());
        // The last argument is false for the first night only, the one with no earlier row above
        // it.
        auto row = std::make_unique<NightMastersRow>(night.first, profile, NightLabel(*night.first, profile),
                                                     static_cast<int>(night.second.size()), !made.empty());
        if (m_store != nullptr) {
            if (const auto note = m_store->Note(row->KeyText())) {
                row->SetNote(QString::fromStdString(*note), true);
            }
        }
        FillNightRow(*row);
        made.push_back(std::move(row));
    }
    return made;
}

// Copies what is in effect for the source night, so its automatic picks become stored choices of
// the target. The masters are fitted to the target's profile, staying within the source master's
// folder.
void NightMasters::CopyNightFrom(const NightMastersRow& from, const NightMastersRow& to) const {
    if (m_store == nullptr) {
        return;
    }
    const std::string source = from.KeyText();
    const std::string target = to.KeyText();
    const MasterSet set = NightSet(source, from.Profile(), from.Profile().Exposure);
    // Per kind: the empty text for an explicit "None", a path, or nothing.
    const auto sourceOf = [&](MasterKind kind, const std::optional<std::string>& resolved) -> std::optional<std::string> {
        // The resolved set shows an explicit "None" as no path, just like a kind for which nothing
        // was found, so the store is asked again to carry the "None" over.
        if (const auto stored = Stored(source, kind); stored && stored->empty()) {
            return std::string();
        }
        return resolved;
    };
    const auto store = [&](MasterKind kind, const std::optional<std::string>& value) { m_store->Set(target, kind, value); };

    const auto flat = sourceOf(MasterKind::Flat, set.Flat);
    std::optional<std::string> targetFlat = flat;
    if (flat && !flat->empty()) {
        // The flat is chosen anew among the target's candidates lying directly in the source
        // flat's folder. When there are none, the source's flat is not carried over.
        std::vector<MasterMatch> sameFolder;
        for (const MasterMatch& match : Candidates(MasterKind::Flat, to.Profile(), std::nullopt)) {
            if (FolderOf(match.Master.Path) == FolderOf(*flat)) {
                sameFolder.push_back(match);
            }
        }
        const auto nearest = MasterRules::NearestFlat(sameFolder, to.Profile());
        targetFlat = nearest ? std::optional(nearest->Master.Path) : std::nullopt;
    }
    const std::optional<double> targetFlatExposure = ExposureOfFlat(to.Profile(), AsPath(targetFlat));
    const auto kept = [&](MasterKind kind, const std::optional<std::string>& value) -> std::optional<std::string> {
        if (!value || value->empty()) {
            return value;
        }
        std::vector<std::string> good;
        for (const MasterMatch& match : Candidates(kind, to.Profile(), targetFlatExposure)) {
            if (FolderOf(match.Master.Path) == FolderOf(*value) && MasterRules::IsRecommended(kind, match)) {
                good.push_back(match.Master.Path);
            }
        }
        // The source's master stays if it is recommended for the target too, or if its folder
        // offers nothing recommended. Otherwise the first recommended one there replaces it: if
        // "/lib/d300.fits" doesn't suit the target but "/lib/d180.fits" does, the latter is
        // stored.
        if (good.empty() || std::ranges::find(good, *value) != good.end()) {
            return value;
        }
        return good.front();
    };
    const auto dark = kept(MasterKind::Dark, sourceOf(MasterKind::Dark, set.Dark));
    const auto bias = kept(MasterKind::Bias, sourceOf(MasterKind::Bias, set.Bias));
    const auto darkFlat = kept(MasterKind::DarkFlat, sourceOf(MasterKind::DarkFlat, set.DarkFlat));
    // All four values are worked out before the first write, so no lookup above sees a half-copied
    // night.
    store(MasterKind::Flat, targetFlat);
    store(MasterKind::Dark, dark);
    store(MasterKind::Bias, bias);
    store(MasterKind::DarkFlat, darkFlat);
}

// Stores the best masters found inside the folder and returns the kinds that got one. A kind with
// nothing suitable there is not written, so its earlier choice stands.
std::vector<MasterKind> NightMasters::AssignNightFrom(const std::string& night, const LightProfile& profile,
                                                      const std::string& folder) const {
    std::vector<MasterKind> assigned;
    if (m_store == nullptr) {
        return assigned;
    }
    const auto inside = [&](MasterKind kind, std::optional<double> flatExposure) {
        std::vector<MasterMatch> matches;
        for (const MasterMatch& match : Candidates(kind, profile, flatExposure)) {
            if (IsInside(match.Master.Path, folder)) {
                matches.push_back(match);
            }
        }
        return matches;
    };
    const auto assign = [&](MasterKind kind, const std::optional<std::string>& path) {
        if (path) {
            m_store->Set(night, kind, path);
            assigned.push_back(kind);
        }
    };
    const auto flat = MasterRules::NearestFlat(inside(MasterKind::Flat, std::nullopt), profile);
    assign(MasterKind::Flat, flat ? std::optional(flat->Master.Path) : std::nullopt);
    assign(MasterKind::Dark, PathOf(FirstGood(MasterKind::Dark, inside(MasterKind::Dark, std::nullopt))));
    assign(MasterKind::Bias, PathOf(FirstGood(MasterKind::Bias, inside(MasterKind::Bias, std::nullopt))));
    // Without a flat from this folder, the dark flat is matched to the flat the night uses anyway,
    // stored or automatic.
    const std::optional<double> flatExposure =
        flat ? flat->Master.Exposure : ExposureOfFlat(profile, NightSet(night, profile, profile.Exposure).Flat);
    const auto darkFlats = inside(MasterKind::DarkFlat, flatExposure);
    assign(MasterKind::DarkFlat, PathOf(FirstGood(MasterKind::DarkFlat, darkFlats)));
    return assigned;
}

// Counts the nights that received at least one master, not the masters: a night given a flat and a
// dark adds 1.
int NightMasters::AssignNightsFrom(const std::vector<FrameRow*>& rows, const std::string& folder) const {
    int nights = 0;
    for (const Night& night : NightsOf(rows)) {
        const LightProfile profile = LightProfile::From(night.second.front()->Result());
        if (!AssignNightFrom(night.first->Key().toStdString(), profile, folder).empty()) {
            ++nights;
        }
    }
    return nights;
}

} // namespace halvorn::app
