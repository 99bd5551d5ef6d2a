/*
 * Lists the stored stacks of the scanned sessions, or the recent ones when nothing is scanned, and
 * lets the user show, remove or compare them. Refresh plans on the UI thread, reads the store and
 * the file headers on the pool, and passes the result to Land, which marks the stack on screen and
 * calls Rebuild. Rebuild derives all rows, texts and colour pictures from m_all, so a change of
 * mode, filter or pending question needs no new reading. Listings are numbered, and one that is no
 * longer the newest is dropped.
 */
#include "viewmodels/stack/StacksListPanel.h"

#include "common/ReaderErrors.h"
#include "pictures/FitsReader.h"
#include "sky/PlateSolution.h"
#include "stores/ScanDatabaseError.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/SearchWords.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StoredStacks.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>

namespace halvorn::app {
namespace {

constexpr double MinuteSeconds = 60;
constexpr double HourSeconds = 3600;
constexpr double MinuteForm = 90; // from here on minutes read better than seconds

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// Keys of joined nights start with "all" and the separator character 0x1F. ShowItem and ShowStored
// take another path for them, since a joined session is made here and is not one the scan lists.
bool IsAllNightsKey(const std::string& key) {
    return key.starts_with("all\x1f");
}

// A session of the list as values, so the pool never touches the scan's objects.
struct Planned {
    // Only carried through the pool as an address and put into the item; the task never reads
    // through it.
    SessionGroup* Session = nullptr;
    std::string Key{}; // the session's stack key
    QString Target{};
    QString Filter{};
    QString Title{};
};

// Filter "Ha" with "all 3 nights" gives "Ha · all 3 nights". Without a filter the label stands
// alone and the night is left out.
QString TitleOf(const QString& label, const QString& filter, const QString& night) {
    if (filter.isEmpty()) {
        return label;
    }
    return night.isEmpty() ? filter : filter + " · " + night;
}

QString DetailOf(const StackEntry& entry, int set, const QString& integration) {
    QString detail = StackFrameSets::Names().value(set) + QStringLiteral(" · %1 frames").arg(entry.Frames);
    if (!integration.isEmpty()) {
        detail += " · " + integration;
    }
    const auto seconds = entry.Created.time_since_epoch().count();
    detail += " · " + QLocale().toString(QDateTime::fromSecsSinceEpoch(seconds).toLocalTime(), "d MMM HH:mm");
    if (entry.Kept) {
        detail += QStringLiteral(" · saved");
    }
    return detail;
}

// The sessions of each target and filter (compared trimmed and upper-cased) in the order they first come, each
// group by night.
std::vector<std::vector<SessionGroup*>> ByTargetAndFilter(const std::vector<SessionGroup*>& sessions) {
    // A vector searched from the front, not a map, because the groups must keep the order in which
    // they first come.
    std::vector<std::pair<std::pair<QString, QString>, std::vector<SessionGroup*>>> groups;
    for (SessionGroup* session : sessions) {
        const auto id = std::pair(session->Target().trimmed().toUpper(), session->Filter().trimmed().toUpper());
        auto group = std::ranges::find_if(groups, [&](const auto& held) { return held.first == id; });
        if (group == groups.end()) {
            groups.push_back({id, {}});
            group = std::prev(groups.end());
        }
        group->second.push_back(session);
    }
    std::vector<std::vector<SessionGroup*>> grouped;
    for (auto& [id, members] : groups) {
        // Stable, so sessions with the same night text stay in the order the caller gave them.
        std::ranges::stable_sort(members, [](const SessionGroup* a, const SessionGroup* b) {
            return a->Night().compare(b->Night(), Qt::CaseInsensitive) < 0;
        });
        grouped.push_back(std::move(members));
    }
    return grouped;
}

} // namespace

// The integration and sky rotation of stack files, by path and creation time, read from their headers once.
class StacksListPanel::Facts {
public:
    // The lock covers the map only, not the reading of the file, so a slow header does not hold up
    // other tasks. Two tasks may therefore read the same header at once; both arrive at the same
    // facts and the later one overwrites the earlier. A stack made again under the same path has
    // another creation time, misses here and replaces the old facts.
    std::pair<QString, std::optional<double>> Of(const StackEntry& entry) {
        {
            const std::lock_guard lock(m_lock);
            if (const auto found = m_kept.find(entry.Path); found != m_kept.end() && found->second.Created == entry.Created) {
                return {found->second.Integration, found->second.RotationDeg};
            }
        }
        Known known{.Created = entry.Created};
        try {
            const FitsImage header = FitsReader::ReadHeaderOnly(entry.Path);
            // A missing, zero, negative or non-finite exposure leaves the integration empty, and
            // the texts built from it then leave it out.
            if (const auto exposure = header.GetDouble({"EXPTIME"}); exposure && std::isfinite(*exposure) && *exposure > 0) {
                known.Integration = Duration(*exposure);
            }
            if (const auto solution = PlateSolution::FromFitsHeader(header.Header, header.Width, header.Height)) {
                known.RotationDeg = solution->RotationDeg;
            }
        } catch (const InvalidDataException&) {
        } catch (const NotSupportedException&) {
        } catch (const std::filesystem::filesystem_error&) {
            // An unreadable header leaves the facts empty; it is not asked again for this version.
        }
        const std::lock_guard lock(m_lock);
        // Stored after a failed read too, which is what keeps a broken file from being opened at
        // every refresh.
        m_kept[entry.Path] = known;
        return {known.Integration, known.RotationDeg};
    }

private:
    struct Known {
        std::chrono::sys_seconds Created{};
        QString Integration{};
        std::optional<double> RotationDeg{};
    };
    std::mutex m_lock;
    std::map<std::string, Known> m_kept;
};

std::string StacksListPanel::Item::ToString() const {
    std::ostringstream text;
    text << "Item { Set = " << Set << ", Key = " << Entry.Key << ", Target = " << Target.toStdString()
         << ", Title = " << Title.toStdString() << ", Detail = " << Detail.toStdString() << ", Shown = " << Shown
         << " }";
    return text.str();
}

StacksListPanel::StacksListPanel(Needs needs, QObject* parent)
    : QObject(parent), m_needs(std::move(needs)), m_facts(std::make_shared<Facts>()),
      m_alive(std::make_shared<bool>(true)) {
    // Land gets a copy of the present items and only marks anew which one is shown; the store is
    // not read again. A closed panel skips this because Open lists afresh.
    connect(&m_needs.Shown, &ShownStackPanel::ShownChanged, this, [this] {
        if (m_open) {
            Land(m_all); // the segment on screen follows
        }
    });
}

StacksListPanel::~StacksListPanel() = default;

// Seconds below 90, whole minutes below an hour, then hours and minutes. 89 gives "89 s", 90 gives
// 1.5 rounded to "2 min", and 7380 gives 2 hours with 180 seconds left, "2 h 03 min". The hour
// form cuts off spare seconds, while the shorter forms round.
QString StacksListPanel::Duration(double seconds) {
    const QLocale locale;
    if (seconds < MinuteForm) {
        return locale.toString(std::round(seconds), 'f', 0) + QStringLiteral(" s");
    }
    if (seconds < HourSeconds) {
        return locale.toString(std::round(seconds / MinuteSeconds), 'f', 0) + QStringLiteral(" min");
    }
    const auto hours = static_cast<long long>(seconds / HourSeconds);
    const auto minutes = static_cast<long long>((seconds - static_cast<double>(hours) * HourSeconds) / MinuteSeconds);
    return QStringLiteral("%1 h %2 min").arg(hours).arg(minutes, 2, 10, QLatin1Char('0'));
}

// Decides from the path alone whether a file may go: it must be a regular file that lies directly
// in the temporary directory, or in a folder named "Stacks" with a name ending in "_stack.fits". A
// subfolder of the temporary directory does not count.
bool StacksListPanel::MayDeleteFile(const std::filesystem::path& file, const std::filesystem::path& temporaryDirectory) {
    std::error_code error;
    // symlink_status looks at the link itself, where status would report the file it points to. An
    // error also yields a type that is not regular, so it ends in a refusal.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) {
        return false; // a link, a folder or nothing: never followed or deleted
    }
    const auto folderOf = [](const std::filesystem::path& path) {
        std::filesystem::path normal = path.lexically_normal();
        // A path written with a closing slash has no file name: "/tmp/x/" becomes "/tmp/x", so it
        // compares equal to the parent folder of a file inside it.
        return normal.has_filename() ? normal : normal.parent_path();
    };
    const std::filesystem::path folder = file.lexically_normal().parent_path();
    if (!temporaryDirectory.empty() && folder == folderOf(temporaryDirectory)) {
        return true;
    }
    return folder.filename() == "Stacks" && file.filename().string().ends_with("_stack.fits");
}

// The target is taken once, here, and stays the panel's target until the next Open even if another
// session is selected meanwhile. The old items are cleared so that nothing from the last opening
// shows while the first listing is read.
void StacksListPanel::Open() {
    SessionGroup* selected = m_needs.State.SelectedSession();
    m_target = selected != nullptr ? selected->Target().trimmed() : QString();
    m_pendingDelete.reset();
    m_filter.clear();
    m_showAll = false;
    m_targetHasStacks = false;
    // Lets the first listing that lands choose between this target and all stacks.
    m_modeFromList = true;
    m_all.clear();
    m_open = true;
    emit OpenChanged();
    Refresh();
}

// The items are kept and a running listing is not stopped; it still lands, unseen. Clearing the
// pending question means a deletion must be asked for again after reopening.
void StacksListPanel::Close() {
    if (!m_open) {
        return;
    }
    m_open = false;
    m_pendingDelete.reset();
    emit OpenChanged();
}

void StacksListPanel::Refresh() {
    if (!m_open) {
        return;
    }
    // Counted up even when there is no store, so an older listing still on its way cannot land
    // over the empty list.
    const int generation = ++m_asked;
    StackStore* store = m_needs.Entries.Stacks();
    if (store == nullptr) {
        m_landed = generation;
        Land({});
        return;
    }
    std::vector<Planned> planned;
    const std::vector<SessionGroup*> sessions = m_needs.Sessions ? m_needs.Sessions() : std::vector<SessionGroup*>{};
    // Sessions of one target and filter stand together, their joined nights first, then night by night.
    for (const std::vector<SessionGroup*>& members : ByTargetAndFilter(sessions)) {
        // A joined entry makes sense only for two or more nights; a single session is planned just
        // once.
        if (members.size() > 1) {
            SessionGroup* joined = JoinedNights(members);
            const std::string key = StackEntries::StackKey(*joined);
            const QString filter = joined->Filter().trimmed();
            // The joined session takes the place of a night in the title, so three nights of "Ha"
            // read "Ha · all 3 nights".
            planned.push_back({.Session = joined,
                               .Key = key,
                               .Target = joined->Target().trimmed(),
                               .Filter = filter,
                               .Title = TitleOf(joined->Label(), filter,
                                                QStringLiteral("all %1 nights").arg(members.size()))});
        }
        for (SessionGroup* session : members) {
            const QString filter = session->Filter().trimmed();
            planned.push_back({.Session = session,
                               .Key = StackEntries::StackKey(*session),
                               .Target = session->Target().trimmed(),
                               .Filter = filter,
                               .Title = TitleOf(session->Label(), filter, session->Night())});
        }
    }
    // Decided by the sessions, not by what the store holds: a scan whose sessions have no stacks
    // gives an empty list, not the recent ones.
    const bool scanned = !sessions.empty();
    const int recent = m_needs.KeptRecentStacks ? m_needs.KeptRecentStacks() : 0;
    // The task shares ownership of the facts, so they stay valid should the panel be destroyed
    // while it runs.
    m_needs.Runner.Start<std::vector<Item>>(
        [store, planned = std::move(planned), scanned, recent, facts = m_facts](std::stop_token) {
            std::vector<Item> items;
            // Opens the stack's header unless its facts are known, which is why it runs on the
            // pool. The detail text is made last because it contains the integration.
            const auto withFacts = [&](Item item) {
                const auto [integration, rotation] = facts->Of(item.Entry);
                item.Integration = integration;
                item.RotationDeg = rotation;
                item.Detail = DetailOf(item.Entry, item.Set, integration);
                items.push_back(std::move(item));
            };
            try {
                if (scanned) {
                    // The keys are fetched in one go, so the many combinations of session and
                    // frame set without a stack cost no lookup of their own.
                    const std::map<std::string, bool> existing = store->Existing();
                    std::vector<std::pair<QString, QString>> order; // target, filter of each item
                    for (const Planned& session : planned) {
                        for (int set = 0; set < StackFrameSets::Count; ++set) {
                            const std::string key = session.Key + StackFrameSets::KeySuffix(set);
                            if (!existing.contains(key)) {
                                continue;
                            }
                            // A key can be listed and still yield no entry; it is then skipped.
                            // The order grows only together with the items, so position i in both
                            // means the same stack.
                            if (auto entry = store->Find(key)) {
                                withFacts({.Session = session.Session,
                                           .Set = set,
                                           .Entry = std::move(*entry),
                                           .Target = session.Target,
                                           .Title = session.Title});
                                order.emplace_back(session.Target, session.Filter);
                            }
                        }
                    }
                    // Positions are sorted instead of the items, because the sort keys stand in a
                    // separate list that has to stay aligned with them.
                    std::vector<std::size_t> index(items.size());
                    for (std::size_t i = 0; i < index.size(); ++i) {
                        index[i] = i;
                    }
                    // Sorts by target, then filter. Being stable, it keeps the planned order
                    // within them: joined nights first, then night by night, each with its frame
                    // sets in order.
                    std::ranges::stable_sort(index, [&](std::size_t a, std::size_t b) {
                        return order[a].first.toStdString() != order[b].first.toStdString()
                                   ? order[a].first.toStdString() < order[b].first.toStdString()
                                   : order[a].second.toStdString() < order[b].second.toStdString();
                    });
                    std::vector<Item> sorted;
                    for (std::size_t i : index) {
                        sorted.push_back(std::move(items[i]));
                    }
                    return sorted;
                }
                for (StackEntry& entry : store->Recent(recent)) {
                    // With no scan the target, filter, date and frame set come from the entry
                    // itself. These items have no session, so each becomes a row of its own.
                    const StackEntries::ParsedStack parsed = StackEntries::ParseStackEntry(entry);
                    SessionGroup label;
                    label.Fill({}, FromStd(parsed.Target), FromStd(parsed.Filter), FromStd(parsed.Date), {});
                    withFacts({.Set = parsed.Set,
                               .Entry = std::move(entry),
                               .Target = FromStd(parsed.Target),
                               .Title = TitleOf(label.Label(), FromStd(parsed.Filter), FromStd(parsed.Date))});
                }
            } catch (const ScanDatabaseError&) {
                // A store that cannot be read lists what was read.
            }
            // Also reached when the store fails part way through a scanned listing; the sort is
            // then skipped and the stacks come in planned order.
            return items;
        },
        [this, generation, alive = std::weak_ptr<bool>(m_alive)](Outcome<std::vector<Item>> outcome) {
            // The life token comes first, since reading m_asked needs the object to exist.
            if (alive.expired() || generation != m_asked) {
                return; // a newer listing was asked for
            }
            // True for one landing after each Open. Later refreshes, such as the one after a
            // removal, leave the mode the user chose alone.
            const bool first = std::exchange(m_modeFromList, false);
            m_landed = generation;
            std::vector<Item> items = outcome.HasValue() ? std::move(outcome.Value()) : std::vector<Item>{};
            const auto here = [&](const Item& item) {
                return !m_target.isEmpty() && item.Target.trimmed().compare(m_target, Qt::CaseInsensitive) == 0;
            };
            const bool targetHasStacks = std::ranges::any_of(items, here);
            // A target without stacks, or no target at all, starts with all stacks instead of an
            // empty page.
            if (first) {
                m_showAll = !targetHasStacks;
            }
            m_targetHasStacks = targetHasStacks;
            Land(std::move(items));
        });
    // Announces the request itself, before the pool answers; Rebuild announces the list when it
    // lands.
    emit ListChanged();
}

// Takes the items by value, so it can be called with m_all itself. Whether an item is shown is
// worked out here on the UI thread, as the task does not know what is on screen.
void StacksListPanel::Land(std::vector<Item> items) {
    for (Item& item : items) {
        item.Shown = m_needs.Shown.StackShown() && m_needs.Shown.ShownStackKey() == FromStd(item.Entry.Key);
    }
    m_all = std::move(items);
    Rebuild();
}

QString StacksListPanel::ModeText() const {
    return m_showAll ? QStringLiteral("This target") : QStringLiteral("All stacks…");
}

void StacksListPanel::ToggleMode() {
    m_showAll = !m_showAll;
    Rebuild();
}

void StacksListPanel::SetFilterText(const QString& text) {
    if (text != m_filter) {
        m_filter = text;
        Rebuild();
    }
}

// Works from m_all in four steps: filter the items, group them by session, turn each group into a
// row with one segment per stack, then add the colour pictures that fit. It replaces the rows and
// colours outright, so pointers into the old ones must not be kept.
void StacksListPanel::Rebuild() {
    // The typed words count only while all stacks are shown; the view of one target ignores them.
    const QStringList words = m_showAll ? SearchWords::Of(m_filter) : QStringList();
    const auto here = [&](const QString& target) {
        return !m_target.isEmpty() && target.trimmed().compare(m_target, Qt::CaseInsensitive) == 0;
    };
    // Target and title are searched as one text, so a word of the target finds a stack whose title
    // lacks it.
    const auto matches = [&](const QString& target, const QString& text) {
        return SearchWords::AllIn(target + " " + text, words);
    };
    // These point into m_all and last only for this call; the rows take copies of what they need.
    std::vector<const Item*> shown;
    for (const Item& item : m_all) {
        if ((m_showAll || here(item.Target)) && matches(item.Target, item.Title)) {
            shown.push_back(&item);
        }
    }
    // With all stacks the number is that of the whole list, whatever the filter hides. For one
    // target it is the number of stacks shown.
    m_heading = m_showAll ? QStringLiteral("ALL STACKS · %1").arg(m_all.size())
                          : QStringLiteral("STACKS · ") + m_target.toUpper() + QStringLiteral(" · %1").arg(shown.size());
    m_empty = !shown.empty() ? QString()
              : m_all.empty() ? QStringLiteral("No stacks yet.")
                              : QStringLiteral("No stack matches.");
    // One row per session, in the order of their first stack; a stack nothing scanned holds is a row of its own.
    std::vector<std::vector<const Item*>> groups;
    for (const Item* item : shown) {
        const auto group = std::ranges::find_if(groups, [&](const auto& held) {
            // The null check keeps stacks without a session apart; otherwise they would all fall
            // into one row.
            return item->Session != nullptr && held.front()->Session == item->Session;
        });
        if (group == groups.end()) {
            groups.push_back({item});
        } else {
            group->push_back(item);
        }
    }
    std::vector<Row> rows;
    std::optional<QString> headerTarget;
    for (const auto& group : groups) {
        const Item& first = *group.front();
        Row row{.Indented = m_showAll, .Title = first.Title};
        // A header is set on the first row of each run of equal targets, so a target has a single
        // header only when its rows stand together, as the sorted listing puts them.
        if (m_showAll && (!headerTarget || first.Target != *headerTarget)) {
            row.HeaderTarget = first.Target.isEmpty() ? QStringLiteral("(no target)") : first.Target;
            // Counts stacks, not rows: two sessions with 3 and 2 stacks give 5.
            row.HeaderCount = static_cast<int>(
                std::ranges::count_if(shown, [&](const Item* item) { return item->Target == first.Target; }));
            headerTarget = first.Target;
        }
        QStringList facts;
        std::optional<double> rotation;
        for (const Item* item : group) {
            const QString label = StackFrameSets::ShortName(item->Set);
            if (!item->Integration.isEmpty()) {
                facts.append(label + " " + item->Integration);
            }
            // One rotation stands for the whole row, taken from the first of its stacks that has
            // one.
            if (!rotation && item->RotationDeg) {
                rotation = item->RotationDeg;
            }
            row.Segments.push_back(
                {.Text = (item->Entry.Kept ? QStringLiteral("★ ") : QString()) + label,
                 .Checked = item->Shown,
                 .Tip = item->Title + ": " + item->Detail + "\nClick to show it.",
                 .Key = FromStd(item->Entry.Key),
                 .RemoveText = QStringLiteral("Remove the ") + label.toLower() + " stack" +
                               (item->Entry.Kept ? QStringLiteral(" and its saved file") : QString())});
            // The pending question is kept by key, not by row, so it finds its row again after the
            // list is rebuilt.
            if (m_pendingDelete && *m_pendingDelete == item->Entry.Key) {
                row.Confirm = QStringLiteral("Delete the saved file of ") + item->Title + " (" + label.toLower() + ")?";
            }
        }
        if (rotation) {
            facts.append(QStringLiteral("rotation ") + QLocale().toString(*rotation, 'f', 1) + "°");
        }
        row.Facts = facts.join(QStringLiteral(" · "));
        rows.push_back(std::move(row));
    }
    m_rows = std::move(rows);
    m_colours.clear();
    // Asked for at every rebuild, so the mark of the picture on screen and the choice of pictures
    // follow the present state.
    const std::vector<std::pair<ColourPictureOption, bool>> ready =
        m_needs.ReadyColours ? m_needs.ReadyColours() : std::vector<std::pair<ColourPictureOption, bool>>();
    for (const auto& [option, onScreen] : ready) {
        const QString target = FromStd(option.Target);
        const QString name = FromStd(option.Name());
        if ((!m_showAll && !here(target)) || !matches(target, name)) {
            continue;
        }
        m_colours.push_back(
            {.Option = option,
             .Text = (onScreen ? QStringLiteral("● ") : QString()) +
                     (m_showAll && !target.isEmpty() ? target + QStringLiteral(" · ") : QString()) + name +
                     (option.AllFrames ? QStringLiteral(" · all frames") : QString()),
             .Hint = FromStd(option.Detail()),
             .Shown = onScreen});
    }
    emit ListChanged();
}

QVariantList StacksListPanel::ColourRowsList() const {
    QVariantList rows;
    for (const ColourRow& row : m_colours) {
        rows.append(QVariantMap{
            {QStringLiteral("Text"), row.Text},
            {QStringLiteral("Hint"), row.Hint},
            {QStringLiteral("Tooltip"), QStringLiteral("Combined from the stacks of its filters - nothing is stacked again")},
            {QStringLiteral("Shown"), row.Shown}});
    }
    return rows;
}

// The index is a position in the colours as last rebuilt, so it is checked against their number
// before use.
void StacksListPanel::MakeColour(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_colours.size() || !m_needs.MakeColour ||
        !m_needs.ReadyColours) {
        return;
    }
    const ColourPictureOption& chosen = m_colours[static_cast<std::size_t>(index)].Option;
    // Made from the options as they are now: the rows the listed one points into may have been scanned again.
    for (const auto& [option, onScreen] : m_needs.ReadyColours()) {
        // Palette, frame choice and target together identify a picture. If no present option
        // matches, nothing is made and the panel stays open.
        if (option.Palette == chosen.Palette && option.AllFrames == chosen.AllFrames && option.Target == chosen.Target) {
            Close();
            m_needs.MakeColour(option);
            return;
        }
    }
}

QVariantList StacksListPanel::RowsList() const {
    QVariantList list;
    for (const Row& row : m_rows) {
        QVariantList segments;
        for (const Segment& segment : row.Segments) {
            segments.append(QVariantMap{{"Text", segment.Text},
                                        {"Checked", segment.Checked},
                                        {"Tip", segment.Tip},
                                        {"Key", segment.Key},
                                        {"RemoveText", segment.RemoveText}});
        }
        list.append(QVariantMap{{"HeaderTarget", row.HeaderTarget},
                                {"HeaderCount", row.HeaderCount},
                                {"Indented", row.Indented},
                                {"Title", row.Title},
                                {"Facts", row.Facts},
                                {"Segments", segments},
                                {"Confirm", row.Confirm}});
    }
    return list;
}

// Returns a pointer into m_all, which is valid until the next listing lands or the items are
// cleared. Callers that go on to change the list take a copy first.
const StacksListPanel::Item* StacksListPanel::Find(const QString& key) const {
    const auto found = std::ranges::find_if(m_all, [&](const Item& item) { return FromStd(item.Entry.Key) == key; });
    return found != m_all.end() ? &*found : nullptr;
}

// Does nothing for an unknown key or while a stack card is running. Otherwise the panel closes
// first, and it stays closed even if the session then refuses to be selected.
void StacksListPanel::ShowItem(const QString& key) {
    const Item* found = Find(key);
    if (found == nullptr || m_needs.State.StackCardRunning()) {
        return;
    }
    Item item = *found;
    Close();
    // Must come before the session is used below, because the pointer dates from when the list was
    // planned.
    if (!IsLive(item.Session)) {
        item.Session = nullptr; // the scan changed since the list was read: the stack is shown on its own
    }
    // Joined nights are handed over with the entry and skip SelectSession, which is for sessions
    // of the scan.
    if (item.Session != nullptr && IsAllNightsKey(StackEntries::StackKey(*item.Session))) {
        m_needs.Stored.ShowEntry(item.Entry, item.Session);
        return;
    }
    if (item.Session != nullptr && m_needs.SelectSession && !m_needs.SelectSession(item.Session)) {
        return;
    }
    m_needs.Stored.ShowEntry(item.Entry);
}

// Looks for the stack's owner in three steps: a scanned session, then the joined nights of a
// target and filter, then none, which opens it alone. The first match ends the search.
void StacksListPanel::ShowStored(const StackEntry& entry) {
    if (m_needs.State.StackCardRunning()) {
        return;
    }
    const std::vector<SessionGroup*> sessions = m_needs.Sessions ? m_needs.Sessions() : std::vector<SessionGroup*>{};
    // A key includes its frame set, so a session has to be tried with each set before it can be
    // ruled out.
    const auto isKeyOf = [&](const SessionGroup& session) {
        for (int set = 0; set < StackFrameSets::Count; ++set) {
            if (StackEntries::StackKey(session, set) == entry.Key) {
                return true;
            }
        }
        return false;
    };
    for (SessionGroup* session : sessions) {
        if (isKeyOf(*session)) {
            // A refused selection still ends the search; the stack is not opened another way
            // behind the user's back.
            if (!m_needs.SelectSession || m_needs.SelectSession(session)) {
                m_needs.Stored.ShowEntry(entry);
            }
            return;
        }
    }
    // A stack of several nights is shown with the nights it joins, as the list shows it.
    if (IsAllNightsKey(entry.Key)) {
        for (const std::vector<SessionGroup*>& members : ByTargetAndFilter(sessions)) {
            if (members.size() > 1) {
                if (SessionGroup* joined = JoinedNights(members); isKeyOf(*joined)) {
                    m_needs.Stored.ShowEntry(entry, joined);
                    return;
                }
            }
        }
    }
    // Nothing scanned is of it: it opens on its own, named by what its file says, as a recent card opens.
    const StackEntries::ParsedStack parsed = StackEntries::ParseStackEntry(entry);
    // A stack whose entry names no target is opened under the plain name "Stack".
    m_needs.Stored.OpenStandalone(entry, FromStd(parsed.Target.empty() ? "Stack" : parsed.Target),
                                  FromStd(parsed.Filter));
}

// Gives the same object for the same key at every call, so rows, the stack on screen and IsLive
// can compare sessions by address. The key is known only once the joined session has been made,
// hence one is built first and deleted if its key is already held. Callers must not delete the
// result.
SessionGroup* StacksListPanel::JoinedNights(const std::vector<SessionGroup*>& members) {
    SessionGroup* joined = ShownStackPanel::AllNights(members, this);
    const std::string key = StackEntries::StackKey(*joined);
    if (const auto kept = m_nights.find(key); kept != m_nights.end()) {
        delete joined; // the one made before stays: a stack on screen may hold it
        return kept->second;
    }
    m_nights.emplace(key, joined);
    return joined;
}

// Compares addresses and never reads through the pointer, so it may be given a session that no
// longer exists. Joined nights count as live while m_nights holds them.
bool StacksListPanel::IsLive(const SessionGroup* session) const {
    if (session == nullptr) {
        return false;
    }
    const auto isSession = [&](const auto& held) { return held.second == session; };
    if (std::ranges::any_of(m_nights, isSession)) {
        return true;
    }
    const std::vector<SessionGroup*> sessions = m_needs.Sessions ? m_needs.Sessions() : std::vector<SessionGroup*>{};
    return std::ranges::find(sessions, session) != sessions.end();
}

// An entry marked as kept raises a question in its row and is removed only by ConfirmDelete; any
// other goes at once. Only one question can be pending, so asking about a second stack withdraws
// the first.
void StacksListPanel::AskRemove(const QString& key) {
    const Item* item = Find(key);
    if (item == nullptr) {
        return;
    }
    if (item->Entry.Kept) {
        m_pendingDelete = item->Entry.Key;
        Rebuild();
        return;
    }
    RemoveStack(*item);
}

void StacksListPanel::ConfirmDelete() {
    if (!m_pendingDelete) {
        return;
    }
    const Item* item = Find(FromStd(*m_pendingDelete));
    // Cleared before the removal, so the rebuilt list does not ask again. The item is searched for
    // anew because a listing may have landed since the question; if the stack is gone, only the
    // question disappears.
    m_pendingDelete.reset();
    if (item != nullptr) {
        RemoveStack(*item);
    } else {
        Rebuild();
    }
}

void StacksListPanel::KeepFile() {
    m_pendingDelete.reset();
    Rebuild();
}

// Returns whether the file was deleted, not whether the stack left the list: an entry whose file
// had to stay gives false as well. The order matters: the store's row goes first, and if that
// fails the file, the pictures and the screen are left untouched.
bool StacksListPanel::RemoveStack(const Item& removed) {
    StackStore* store = m_needs.Entries.Stacks();
    if (m_needs.State.StackCardRunning() || store == nullptr) {
        return false;
    }
    const Item item = removed; // the list it came from is rebuilt below
    // Noted before anything is removed, as the calls below may change what is on screen.
    const bool wasShown = m_needs.Shown.StackShown() && m_needs.Shown.ShownStackKey() == FromStd(item.Entry.Key);
    try {
        store->Remove(item.Entry.Key);
    } catch (const ScanDatabaseError& error) {
        m_needs.Status(QStringLiteral("Could not remove the stack: ") + error.what(), true);
        return false;
    }
    // A damaged or foreign row must never cost the user a file the program did not write.
    bool deleted = false;
    if (MayDeleteFile(item.Entry.Path, store->TemporaryDirectory())) {
        std::error_code error;
        // False also when the file was already gone, and the message then says it was left in
        // place.
        deleted = std::filesystem::remove(item.Entry.Path, error) && !error;
    }
    // Everything that may still present the stack is brought up to date: its pictures, the stack
    // tabs, the recent stacks and, if it was on screen, the view, which goes back to a frame.
    m_needs.Stored.ForgetStackPictures(item.Entry.Key);
    m_needs.Stored.RefreshStackTabs();
    m_needs.Entries.RefreshRecentStacks(m_needs.KeptRecentStacks ? m_needs.KeptRecentStacks() : 0);
    if (wasShown) {
        m_needs.Shown.ShowFrame();
    }
    const QString set = StackFrameSets::Names().value(item.Set).toLower();
    m_needs.Status(QStringLiteral("Removed the stack ") + item.Title + " (" + set + ")" +
                       (deleted ? QStringLiteral(".") : QStringLiteral("; its file was left in place.")),
                   false);
    // Reads the list again from the store; it does nothing when the panel is closed.
    Refresh();
    return deleted;
}

// Comparing needs at least two stacks of the selected session.
bool StacksListPanel::CanCompareSession() const {
    SessionGroup* selected = m_needs.State.SelectedSession();
    return selected != nullptr && m_needs.Entries.StackCountOf(selected) > 1;
}

// The list closes even when no comparison callback is set.
void StacksListPanel::CompareSession() {
    Close();
    if (m_needs.OpenComparison) {
        m_needs.OpenComparison();
    }
}

} // namespace halvorn::app
