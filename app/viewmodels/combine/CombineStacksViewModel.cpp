/*
 * Keeps the file rows, the palettes their roles allow and the status line in step, and runs the
 * two background jobs. Added paths are described on the pool, then Append makes their rows on the
 * UI thread and Refresh works out the palettes again, as it also does after a role change or a
 * removal. Combine takes the palette and the paths as they stand, runs the long job, and stores
 * the result before it announces it. While m_busy is set, a second combination and removals are
 * refused; additions may overlap and are counted in m_describing.
 */
#include "viewmodels/combine/CombineStacksViewModel.h"

#include "colour/ColourCombine.h"
#include "viewmodels/combine/CombineFileRow.h"
#include "viewmodels/common/PropertyRule.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace halvorn::app {

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// A role's place in the role order; files without one go last.
std::size_t RoleRank(const std::optional<char>& role) {
    // No role ranks 7, just after 'S' at 6; an unknown letter ranks the same.
    if (!role) {
        return CombineFileRow::RoleLetters.size();
    }
    const std::size_t at = CombineFileRow::RoleLetters.find(*role);
    return at == std::string_view::npos ? CombineFileRow::RoleLetters.size() : at;
}

} // namespace

// What one addition found: the files described in their input order and the names of those that could not be.
struct CombineStacksViewModel::Described {
    std::vector<StackFile> Files;
    std::vector<std::string> Unreadable;
};

CombineStacksViewModel::CombineStacksViewModel(std::vector<std::string> files, const NightVision& night,
                                               NumberCulture culture, ViewModelServices services, QObject* parent)
    : QObject(parent), m_colours(night), m_culture(std::move(culture)), m_runner(services) {
    if (!files.empty()) {
        AddFiles(std::move(files));
    }
}

CombineStacksViewModel::~CombineStacksViewModel() {
    CancelCombine();
    // Must finish before the members go, since the combination's status callback holds this object
    // and the runner. Continuations that have not run by then are dropped.
    m_runner.Shutdown();
}

QList<QObject*> CombineStacksViewModel::FileObjects() const {
    QList<QObject*> rows;
    for (CombineFileRow* row : m_rows) {
        rows.append(row);
    }
    return rows;
}

QStringList CombineStacksViewModel::RoleNames() const {
    return CombineFileRow::RoleNames();
}

QStringList CombineStacksViewModel::PaletteNames() const {
    QStringList names;
    for (const ColourPalette palette : m_palettes) {
        names << Text(Palettes::Name(palette));
    }
    return names;
}

void CombineStacksViewModel::SetPaletteIndex(int index) {
    if (Assign(m_paletteIndex, index)) {
        emit PaletteIndexChanged();
    }
}

std::optional<ColourPalette> CombineStacksViewModel::Palette() const {
    // An index of -1 stands for no palette, which is what Refresh sets when the roles allow none.
    if (m_paletteIndex < 0 || m_paletteIndex >= static_cast<int>(m_palettes.size())) {
        return std::nullopt;
    }
    return m_palettes[static_cast<std::size_t>(m_paletteIndex)];
}

QString CombineStacksViewModel::Duplicates() const {
    // Keeps the roles in the order the rows first show them, which the sorted map would lose: rows
    // R, H, R, H name the R role first, then H. A role enters the list only when its count is
    // still 0, so it is named once however often it repeats.
    std::vector<char> order;
    std::map<char, int> counts;
    for (const CombineFileRow* row : m_rows) {
        if (const auto role = row->Role()) {
            if (counts[*role]++ == 0) {
                order.push_back(*role);
            }
        }
    }
    QStringList words;
    for (const char role : order) {
        if (counts[role] > 1) {
            words << Text(StackFiles::RoleName(role));
        }
    }
    return words.join(QStringLiteral(", "));
}

QString CombineStacksViewModel::PaletteNote() const {
    if (m_rows.empty()) {
        return QString::fromUtf8(EmptyNote);
    }
    // Doubled roles are reported before the palette is looked at, because CanCombine refuses them
    // even when a palette is chosen.
    const QString duplicates = Duplicates();
    if (!duplicates.isEmpty()) {
        return QStringLiteral("More than one file is set to ") + duplicates +
               QStringLiteral(": set the others to Not used.");
    }
    const auto palette = Palette();
    if (!palette) {
        return QString::fromUtf8(NoPaletteNote);
    }
    std::string description = Palettes::Describe(*palette);
    // Only a leading ASCII letter is raised ('r' becomes 'R'), so the first byte of a longer UTF-8
    // character is never altered.
    if (!description.empty() && description[0] >= 'a' && description[0] <= 'z') {
        description[0] = static_cast<char>(description[0] - 'a' + 'A');
    }
    return Text(description) + QStringLiteral(". The channels are lined up on the ") +
           Text(StackFiles::RoleName(Palettes::AnchorRole(*palette))) + QStringLiteral(" stack by their stars.");
}

bool CombineStacksViewModel::CanCombine() const {
    return !m_busy && Palette().has_value() && Duplicates().isEmpty();
}

void CombineStacksViewModel::SetStatus(const QString& text, bool isError) {
    const bool changed = Assign(m_status, text);
    // Assign stands first in the condition so that it runs even when the text has changed; the
    // other way round, the error flag would keep its old value. One signal then covers both.
    if (Assign(m_statusIsError, isError) || changed) {
        emit StatusChanged();
    }
}

void CombineStacksViewModel::SetBusy(bool busy) {
    if (Assign(m_busy, busy)) {
        emit BusyChanged();
        // CanCombine depends on m_busy but is announced through this signal, so without it the
        // button would not follow the start and end of a run.
        emit PaletteIndexChanged();
    }
}

void CombineStacksViewModel::AddFiles(const QStringList& paths) {
    std::vector<std::string> files;
    for (const QString& path : paths) {
        files.push_back(path.toStdString());
    }
    AddFiles(std::move(files));
}

void CombineStacksViewModel::AddFiles(std::vector<std::string> paths) {
    // Paths are compared exactly: two spellings that differ only in case are two files where the file system
    // says so, and the engine reads each by its own name.
    std::set<std::string> seen;
    // The set begins with the listed paths and grows with each new one, so repeats within the
    // batch are dropped too: with b listed, adding a, b, a leaves a single a.
    for (const CombineFileRow* row : m_rows) {
        seen.insert(row->File().Path);
    }
    std::vector<std::string> fresh;
    for (std::string& path : paths) {
        if (seen.insert(path).second) {
            fresh.push_back(std::move(path));
        }
    }
    if (fresh.empty()) {
        return;
    }
    // A count and not a flag, because a second addition can start before the first is done. The
    // continuation lowers it for every outcome, also a failed one.
    ++m_describing;
    m_runner.Start<Described>(
        [fresh = std::move(fresh)](std::stop_token) {
            Described described;
            for (const std::string& path : fresh) {
                // Each file has its own try, so one that cannot be read does not lose the rest of
                // the batch.
                try {
                    StackFile file = StackFiles::Describe(path);
                    // A description without a size counts as unreadable, just like an exception:
                    // both end at the line after the catch.
                    if (file.Width > 0 && file.Height > 0) {
                        described.Files.push_back(std::move(file));
                        continue;
                    }
                } catch (const std::exception&) {
                    // Named below with the other files that could not be read.
                }
                described.Unreadable.push_back(std::filesystem::path(path).filename().string());
            }
            return described;
        },
        [this](Outcome<Described> outcome) {
            --m_describing;
            if (outcome.HasValue()) {
                Append(std::move(outcome.Value()));
            }
        });
}

void CombineStacksViewModel::Append(Described described) {
    // Another addition may have listed one of these files meanwhile.
    std::set<std::string> listed;
    for (const CombineFileRow* row : m_rows) {
        listed.insert(row->File().Path);
    }
    std::erase_if(described.Files, [&](const StackFile& file) { return listed.contains(file.Path); });
    // Only the new batch is sorted, and rows already listed stay ahead of it. New files with roles
    // S, none, L are appended as L, S, none; the stable sort keeps files of equal rank in the
    // order they were given.
    std::stable_sort(described.Files.begin(), described.Files.end(),
                     [](const StackFile& a, const StackFile& b) { return RoleRank(a.Role) < RoleRank(b.Role); });
    bool roleless = false;
    for (StackFile& file : described.Files) {
        // Has to be read before the file is moved into its row.
        roleless = roleless || !file.Role;
        auto* row = new CombineFileRow(std::move(file), m_colours, this);
        // Connected after construction, so the role guessed from the file does not trigger a
        // Refresh for every row; the whole batch gets one below.
        connect(row, &CombineFileRow::RoleIndexChanged, this, &CombineStacksViewModel::Refresh);
        m_rows.push_back(row);
    }
    // The files were moved from, but the vector keeps its size, so this still tells whether rows
    // were added.
    if (!described.Files.empty()) {
        emit FilesChanged();
        Refresh();
    }
    // There is one status line, so unreadable files take precedence over the hint about missing
    // roles.
    if (!described.Unreadable.empty()) {
        QStringList names;
        for (const std::string& name : described.Unreadable) {
            names << Text(name);
        }
        SetStatus(QString::fromUtf8(UnreadablePrefix) + names.join(QStringLiteral(", ")) + QStringLiteral("."), true);
    } else if (roleless) {
        SetStatus(QString::fromUtf8(NoRoleText), false);
    }
}

void CombineStacksViewModel::RemoveFile(int index) {
    if (m_busy || index < 0 || index >= static_cast<int>(m_rows.size())) {
        return;
    }
    CombineFileRow* row = m_rows[static_cast<std::size_t>(index)];
    m_rows.erase(m_rows.begin() + index);
    // The row lives on until the event loop deletes it; once cut off, a late change of its role no
    // longer reaches Refresh.
    row->disconnect(this);
    emit FilesChanged();
    Refresh();
    // QML may still hold the row until the list's delegates are rebuilt.
    row->deleteLater();
}

void CombineStacksViewModel::Refresh() {
    // The palette itself is remembered, not its index, because the same palette may stand at
    // another place in the new list. It must be read before m_palettes is replaced.
    const auto before = Palette();
    std::string roles;
    for (const CombineFileRow* row : m_rows) {
        if (const auto role = row->Role()) {
            roles += *role;
        }
    }
    m_palettes = Palettes::Available(roles);
    emit PalettesChanged();
    // The first palette is the choice when there was none before or the old one is no longer
    // offered.
    int index = m_palettes.empty() ? -1 : 0;
    if (before) {
        const auto kept = std::find(m_palettes.begin(), m_palettes.end(), *before);
        if (kept != m_palettes.end()) {
            index = static_cast<int>(kept - m_palettes.begin());
        }
    }
    // Set after PalettesChanged, so an index that a bound control writes back while taking the new
    // list does not last.
    m_paletteIndex = index;
    // The note, the duplicates and the button follow the rows even when the index stayed.
    emit PaletteIndexChanged();
}

void CombineStacksViewModel::Combine() {
    const auto palette = Palette();
    if (!CanCombine() || !palette) {
        return;
    }
    const std::string letters = Palettes::Roles(*palette);
    std::map<char, std::filesystem::path> files;
    for (const CombineFileRow* row : m_rows) {
        const auto role = row->Role();
        // Rows whose role the palette does not use are left out. CanCombine has ruled out doubled
        // roles, so no entry overwrites another.
        if (role && letters.find(*role) != std::string::npos) {
            files[*role] = row->File().Path;
        }
    }
    std::vector<std::string> paths;
    // Follows the palette's letters and not the map, which is sorted: for the letters RGB the map
    // alone would give B, G, R.
    for (const char letter : letters) {
        if (const auto found = files.find(letter); found != files.end()) {
            paths.push_back(found->second.string());
        }
    }
    // Set before the run starts, so that another call to Combine is refused from here on.
    SetBusy(true);
    // A new source for each run, since a stop request cannot be taken back and would cancel the
    // next run at once.
    m_cancel = std::make_unique<std::stop_source>();
    AsyncRunner* runner = &m_runner;
    // The work gets its own palette, paths and culture, so role changes made during the run do not
    // affect it. It touches this object only through posted calls.
    m_runner.StartLong<StackFilesResult>(
        [palette = *palette, files = std::move(files), culture = m_culture, runner, this](std::stop_token stop) {
            const ColourCombine combine(nullptr, nullptr, culture);
            const StackFiles stackFiles(combine, culture);
            // Each text reaches the status line on the UI thread; after shutdown no post runs.
            const StatusReceiver status = [runner, this](std::string_view text) {
                // The text is copied into a QString here because a string_view owns nothing and
                // the posted call runs later.
                runner->Post([this, text = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))] {
                    SetStatus(text, false);
                });
            };
            return stackFiles.Combine(palette, files, status, std::move(stop));
        },
        [this, palette = *palette, paths = std::move(paths)](Outcome<StackFilesResult> outcome) mutable {
            // The run is over whatever its outcome, so from here CancelCombine finds nothing to
            // stop.
            m_cancel.reset();
            if (outcome.HasValue()) {
                StackFilesResult& result = outcome.Value();
                // The note has to be read before the result is moved into m_combined.
                SetStatus(result.Note.empty() ? QStringLiteral("Combined.")
                                              : QStringLiteral("Combined: ") + Text(result.Note) + QStringLiteral("."),
                          false);
                m_combined = CombinedStacks{.Result = std::move(result), .Palette = palette, .Paths = std::move(paths)};
            } else if (outcome.IsCancelled()) {
                SetStatus(QStringLiteral("Cancelled."), false);
            } else {
                SetStatus(Text(outcome.Error()), true);
            }
            // Busy ends before Combined is emitted, so its handlers find the model idle and
            // LastCombined already filled.
            SetBusy(false);
            // m_combined alone is not enough: after a cancelled or failed run it still holds the
            // result of an earlier one.
            if (m_combined && outcome.HasValue()) {
                emit Combined();
            }
        },
        m_cancel->get_token());
}

void CombineStacksViewModel::CancelCombine() {
    if (m_cancel) {
        m_cancel->request_stop();
    }
}

} // namespace halvorn::app
