/*
 * Holds one folder's entries as a list model, together with everything a file dialog needs to turn
 * rows, a typed name or a typed path into chosen URLs. Each change of folder, mode or filter goes
 * through List, which empties the rows at once and has the folder read on the worker; Listed then
 * puts the result in. Clicks and keys change the entries' Selected flags and the current and
 * anchor rows, and finish in SelectionEdited, which tells the views. Proceed decides whether the
 * main button enters a folder or accepts, and Chosen hands out the URLs and remembers their folder
 * for OpenNear. In save mode the choice comes from the name, in the other modes from the typed
 * file or the selected rows.
 */
#include "window/FilePicker.h"

#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/LatestWins.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/rail/ProjectCard.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>
#include <stop_token>
#include <utility>

namespace halvorn::app {

namespace {

constexpr auto FileScheme = "file://";
constexpr auto RootName = "/";
// How far PageUp and PageDown move.
constexpr int PageRows = 10;

QUrl UrlOf(const QString& path) {
    return QUrl::fromLocalFile(path);
}

// The regular expressions made from wildcards are anchored at both ends and ignore case: "*.png"
// takes "A.PNG" but not "a.png.bak".
QList<QRegularExpression> MatchersOf(const QStringList& patterns) {
    QList<QRegularExpression> matchers;
    for (const QString& pattern : patterns) {
        matchers.push_back(QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                              QRegularExpression::CaseInsensitiveOption));
    }
    return matchers;
}

// No patterns means that every name matches; PatternsOf relies on this when it returns an empty
// list for "*".
bool Matches(const QString& name, const QList<QRegularExpression>& patterns) {
    return patterns.isEmpty() || std::any_of(patterns.begin(), patterns.end(), [&](const QRegularExpression& pattern) {
               return pattern.match(name).hasMatch();
           });
}

QString NoFolderText(const QString& folder) {
    return QStringLiteral("There is no folder ") + folder + QLatin1Char('.');
}

} // namespace

// The listings' own pool: a dialog's folder is read there, the newest request winning.
struct FilePicker::Worker {
    // The order of these three matters: each is built from the one before it, and they are
    // destroyed in reverse, so Latest goes while the runner and services it uses still stand.
    QtServices Services;
    AsyncRunner Runner{Services.Services()};
    LatestWins<std::vector<Entry>> Latest{Runner};
};

// The default reader captures nothing of the picker, because List copies it into a task that runs
// away from the UI thread. It does not ask for hidden entries, which Listable has to agree with.
FilePicker::FilePicker(QObject* parent)
    : FilePicker(
          [](const QString& folder, QDir::Filters kinds) {
              return QDir(folder).entryInfoList(kinds | QDir::NoDotAndDotDot,
                                                QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
          },
          parent) {}

// A reader given here must stand being called off the UI thread and must not depend on the
// picker's state, since a listing may still run while the picker moves on.
FilePicker::FilePicker(ReadFolder read, QObject* parent)
    : QAbstractListModel(parent), m_read(std::move(read)), m_worker(std::make_unique<Worker>()) {}

// The worker goes first: a listing under way is waited for, and its result dropped.
FilePicker::~FilePicker() = default;

// Climbs one parent at a time until a folder exists: with only "/home/u" there, "/home/u/gone/x"
// gives "/home/u". The root is its own parent, which is what ends the loop when nothing is found.
QString FilePicker::ExistingFolder(const QString& wanted, const QString& fallback) {
    if (wanted.isEmpty() || !QDir::isAbsolutePath(wanted)) {
        return fallback;
    }
    QString folder = QDir::cleanPath(wanted);
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder) {
            return fallback;
        }
        folder = parent;
    }
    return folder;
}

// Works on the text alone, without looking whether the path exists. In "/x/a", "../b" becomes
// "/x/b". Only "~" by itself or before "/" stands for the home folder, so "~b" is an ordinary name
// in `folder`. Blank text gives an empty path, which callers test for before they use the result.
QString FilePicker::Resolve(const QString& typed, const QString& folder) {
    QString text = typed.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    if (text.startsWith(QLatin1String(FileScheme))) {
        text = QUrl(text).toLocalFile();
    } else if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/"))) {
        text = QDir::homePath() + text.mid(1);
    }
    if (!QDir::isAbsolutePath(text)) {
        text = folder + QLatin1Char('/') + text;
    }
    return QDir::cleanPath(text);
}

// Takes the patterns from the last pair of brackets, so "Scans (old) (*.tif *.png)" gives "*.tif"
// and "*.png"; text without brackets is read as the list itself. A single catch-all among the
// patterns empties the whole list, which Matches reads as no restriction.
QStringList FilePicker::PatternsOf(const QString& filter) {
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    const QString list = open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : filter;
    QStringList patterns;
    for (const QString& pattern : list.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*")) {
            return {};
        }
        patterns.push_back(pattern);
    }
    return patterns;
}

// The list is flat: a valid parent is a row, and rows have no children.
int FilePicker::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant FilePicker::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Entry& entry = m_entries[static_cast<std::size_t>(index.row())];
    switch (role) {
    case NameRole:
    case Qt::DisplayRole:
        return entry.Name;
    case PathRole:
        return PathOf(index.row());
    case IsFolderRole:
        return entry.IsFolder;
    case SelectedRole:
        return entry.Selected;
    case DetailRole: {
        // The C locale keeps the date's form the same whatever the system's language is.
        const QString date = QLocale::c().toString(entry.Modified, QStringLiteral("yyyy-MM-dd HH:mm"));
        return entry.IsFolder ? date : ProjectCard::SizeOf(entry.Bytes) + QStringLiteral(" \u00b7 ") + date;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> FilePicker::roleNames() const {
    return {{NameRole, "name"},
            {PathRole, "path"},
            {IsFolderRole, "isFolder"},
            {SelectedRole, "selected"},
            {DetailRole, "detail"}};
}

// The clamp keeps any number from outside within the enum and relies on Folder being its highest
// value. The folder is listed again because folder mode reads folders only and ignores the name
// filters.
void FilePicker::SetMode(int mode) {
    const auto wanted = static_cast<Mode>(std::clamp(mode, 0, static_cast<int>(Mode::Folder)));
    if (wanted == m_mode) {
        return;
    }
    m_mode = wanted;
    emit ModeChanged();
    List();
}

void FilePicker::SetNameFilters(const QStringList& filters) {
    if (filters == m_filters) {
        return;
    }
    m_filters = filters;
    // The old index may not exist in the new filters, so the first one is taken.
    m_filterIndex = 0;
    emit FilterChanged();
    List();
}

void FilePicker::SetFilterIndex(int index) {
    // With three filters an index of 7 becomes 2. The inner max keeps the upper bound at 0 when
    // there are no filters, as std::clamp must not get a bound below the lower one.
    const int wanted = std::clamp(index, 0, std::max(0, static_cast<int>(m_filters.size()) - 1));
    if (wanted == m_filterIndex) {
        return;
    }
    m_filterIndex = wanted;
    emit FilterChanged();
    List();
}

// The suffix is part of SavePath, so the selection is announced as changed although no row is; the
// listing itself does not depend on it.
void FilePicker::SetDefaultSuffix(const QString& suffix) {
    if (suffix == m_defaultSuffix) {
        return;
    }
    m_defaultSuffix = suffix;
    emit ModeChanged();
    emit SelectionChanged();
}

QUrl FilePicker::FolderUrl() const {
    return m_folder.isEmpty() ? QUrl() : UrlOf(m_folder);
}

void FilePicker::GoToUrl(const QUrl& folder) {
    if (folder.isLocalFile()) {
        GoTo(folder.toLocalFile());
    }
}

// "/a/b" gives the names "/", "a" and "b" with the paths "/", "/a" and "/a/b". The root is added
// by hand because the split skips empty parts, so at the root it is the only crumb.
QVariantList FilePicker::Crumbs() const {
    QVariantList crumbs;
    if (m_folder.isEmpty()) {
        return crumbs;
    }
    crumbs.push_back(QVariantMap{{QStringLiteral("name"), QString::fromLatin1(RootName)},
                                 {QStringLiteral("path"), QString::fromLatin1(RootName)}});
    QString path;
    for (const QString& part : m_folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        crumbs.push_back(QVariantMap{{QStringLiteral("name"), part}, {QStringLiteral("path"), path}});
    }
    return crumbs;
}

// In save mode the chosen URL is derived from the name, hence the second signal. A complaint about
// an earlier typed path no longer applies once the name changes.
void FilePicker::SetName(const QString& name) {
    if (name == m_name) {
        return;
    }
    m_name = name;
    m_typedProblem.clear();
    emit NameChanged();
    emit SelectionChanged();
}

int FilePicker::SelectedCount() const {
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& entry) {
        return entry.Selected;
    }));
}

// With the default suffix "txt", "report" in "/d" becomes "/d/report.txt" while "report.md" stays.
// An existing folder comes back without a suffix, so that CanAccept and Problem still recognise it
// as a folder.
QString FilePicker::SavePath() const {
    QString path = Resolve(m_name, m_folder);
    if (path.isEmpty() || QFileInfo(path).isDir()) {
        return path;
    }
    if (QFileInfo(path).suffix().isEmpty() && !m_defaultSuffix.isEmpty()) {
        path += QLatin1Char('.') + m_defaultSuffix;
    }
    return path;
}

QUrl FilePicker::SelectedUrl() const {
    const QList<QUrl> urls = SelectedUrls();
    return urls.isEmpty() ? QUrl() : urls.front();
}

// In the open modes a typed file comes before the rows, so it counts even while its folder is
// still being listed. Otherwise only rows of the mode's kind are taken: a folder selected among
// files is left out. Folder mode with nothing selected falls back to the folder shown.
QList<QUrl> FilePicker::SelectedUrls() const {
    QList<QUrl> urls;
    if (m_mode == Mode::SaveFile) {
        const QString path = SavePath();
        if (!path.isEmpty()) {
            urls.push_back(UrlOf(path));
        }
        return urls;
    }
    if (!m_typedChoice.isEmpty()) {
        urls.push_back(UrlOf(m_typedChoice));
        return urls;
    }
    for (int row = 0; row < rowCount(); ++row) {
        const Entry& entry = m_entries[static_cast<std::size_t>(row)];
        if (entry.Selected && entry.IsFolder == (m_mode == Mode::Folder)) {
            urls.push_back(UrlOf(PathOf(row)));
        }
    }
    if (m_mode == Mode::Folder && urls.isEmpty() && !m_folder.isEmpty()) {
        urls.push_back(UrlOf(m_folder));
    }
    return urls;
}

bool FilePicker::CanAccept() const {
    switch (m_mode) {
    case Mode::SaveFile: {
        // The file need not exist, but its folder must: "new/x.txt" in "/d" is refused until
        // "/d/new" is there. A name that is itself a folder passes, because Proceed enters it
        // instead of saving.
        const QString path = SavePath();
        return !path.isEmpty() && (QFileInfo(path).isDir() || QFileInfo(QFileInfo(path).path()).isDir());
    }
    case Mode::Folder:
        return !m_folder.isEmpty();
    case Mode::OpenFile:
    case Mode::OpenFiles:
        // A lone folder selected is entered by the button.
        return SelectedCount() > 0 || !m_typedChoice.isEmpty();
    }
    return false;
}

// A problem from the path box comes first. The save checks below mirror those in CanAccept and
// have to change with them, or a refused name would show no reason.
QString FilePicker::Problem() const {
    if (!m_typedProblem.isEmpty()) {
        return m_typedProblem;
    }
    if (m_mode == Mode::SaveFile) {
        const QString path = SavePath();
        if (path.isEmpty()) {
            return QStringLiteral("Type a name for the file.");
        }
        if (!QFileInfo(path).isDir() && !QFileInfo(QFileInfo(path).path()).isDir()) {
            return NoFolderText(QFileInfo(path).path());
        }
    }
    return {};
}

// Folder and name are both set before the first signal, so a handler of FolderChanged already
// reads the new name. List comes last because it reads the folder set here.
void FilePicker::Open(const QString& folder, const QString& name) {
    // A folder given without a full path is taken in the home folder, never in the working folder.
    m_folder = ExistingFolder(Resolve(folder, QDir::homePath()), QDir::homePath());
    m_name = name;
    m_typedProblem.clear();
    emit FolderChanged();
    emit NameChanged();
    List();
}

// The folder passed in counts only until Chosen has returned something; a remembered folder that
// has since gone is replaced by its nearest existing parent in Open.
void FilePicker::OpenNear(const QString& folder, const QString& name) {
    Open(m_chosenIn.isEmpty() ? folder : m_chosenIn, name);
}

// Keeps the folder and name but lists again even when the folder is the same, so files changed on
// disk meanwhile show up. A folder that has vanished gives way to its nearest existing parent;
// with no folder known yet the home folder is used.
void FilePicker::Prepare() {
    const QString wanted = m_folder.isEmpty() ? m_chosenIn : m_folder;
    const QString shown = ExistingFolder(wanted, QDir::homePath());
    m_typedProblem.clear();
    if (shown != m_folder) {
        m_folder = shown;
        emit FolderChanged();
    }
    List();
}

bool FilePicker::GoTo(const QString& folder) {
    return Enter(folder, {});
}

// On false nothing has changed, neither folder, rows nor problem text. On true the rows are
// already gone and a new listing is under way; `current` names the entry to make current when it
// arrives, and is empty for none.
bool FilePicker::Enter(const QString& folder, const QString& current) {
    const QString path = Resolve(folder, m_folder.isEmpty() ? QDir::homePath() : m_folder);
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        return false;
    }
    m_typedProblem.clear();
    if (path != m_folder) {
        m_folder = path;
        emit FolderChanged();
    }
    List(current);
    return true;
}

void FilePicker::Up() {
    // The root's parent is the root itself, so Up does nothing there. From "/a/b" it enters "/a"
    // with "b" as the row to return to.
    const QString parent = QFileInfo(m_folder).path();
    if (!m_folder.isEmpty() && parent != m_folder) {
        // The folder come from becomes the current row once listed, so the keys go on from it.
        Enter(parent, QFileInfo(m_folder).fileName());
    }
}

// Tells from the name alone whether the listing would show a file, since TypePath needs the answer
// before the listing is back. Its rules must stay in step with the reader's and with List's
// patterns. An index past the filters means that there are none.
bool FilePicker::Listable(const QString& name) const {
    if (name.startsWith(QLatin1Char('.'))) {
        return false;
    }
    return m_filterIndex >= m_filters.size() || Matches(name, MatchersOf(PatternsOf(m_filters[m_filterIndex])));
}

// The current and anchor rows are -1 when unset, so they are checked here before they index the
// entries.
bool FilePicker::Selectable(int row) const {
    return row >= 0 && row < rowCount();
}

// The root already ends in a separator: without its own case "etc" would become "//etc". The row
// is not checked here, and the path is right only while the rows belong to m_folder, which is why
// List clears them on each change.
QString FilePicker::PathOf(int row) const {
    const QString& name = m_entries[static_cast<std::size_t>(row)].Name;
    return m_folder == QLatin1String(RootName) ? m_folder + name : m_folder + QLatin1Char('/') + name;
}

void FilePicker::List(const QString& current) {
    // The rows of what was shown go at once: nothing of another folder or filter stays to be chosen.
    beginResetModel();
    m_entries.clear();
    m_current = -1;
    m_anchor = -1;
    endResetModel();
    // Clearing the typed file here obliges TypePath to set it after it has entered the folder, not
    // before.
    m_typedChoice.clear();
    emit SelectionChanged();
    if (m_folder.isEmpty()) {
        // Without this a listing still under way could fill in rows although no folder is shown.
        m_worker->Latest.Cancel();
        SetListing(false);
        return;
    }
    QStringList patterns;
    if (m_mode != Mode::Folder && m_filterIndex < m_filters.size()) {
        patterns = PatternsOf(m_filters[m_filterIndex]);
    }
    SetListing(true);
    // The task gets copies of the reader, folder and patterns and does not touch the picker, whose
    // fields may change on the UI thread while it runs.
    m_worker->Latest.Submit(
        [read = m_read, folder = m_folder, patterns, folders = m_mode == Mode::Folder](std::stop_token stop) {
            const QList<QRegularExpression> matchers = MatchersOf(patterns);
            const QFileInfoList found = read(folder, folders ? QDir::Dirs : QDir::Dirs | QDir::Files);
            std::vector<Entry> entries;
            for (const QFileInfo& info : found) {
                if (stop.stop_requested()) {
                    break;
                }
                // Folders skip the filter, so that they can still be entered when only "*.png" is
                // shown.
                if (!info.isDir() && !Matches(info.fileName(), matchers)) {
                    continue;
                }
                entries.push_back(Entry{.Name = info.fileName(),
                                        .IsFolder = info.isDir(),
                                        .Bytes = info.isDir() ? 0 : info.size(),
                                        .Modified = info.lastModified(),
                                        .Selected = false});
            }
            return entries;
        },
        [this, current](Outcome<std::vector<Entry>> outcome) {
            SetListing(false);
            // A folder that could not be read shows empty, as one with nothing of the type.
            Listed(outcome.HasValue() ? std::move(outcome.Value()) : std::vector<Entry>(), current);
        });
}

void FilePicker::Listed(std::vector<Entry> entries, const QString& current) {
    beginResetModel();
    m_entries = std::move(entries);
    m_current = -1;
    m_anchor = -1;
    endResetModel();
    // The row is found by name, as its position is not known before the listing. If the entry is
    // gone or filtered out, no row is current.
    for (int row = 0; !current.isEmpty() && row < rowCount(); ++row) {
        if (m_entries[static_cast<std::size_t>(row)].Name == current) {
            m_current = row;
            m_anchor = row;
            // A file typed in the path box shows selected.
            m_entries[static_cast<std::size_t>(row)].Selected = PathOf(row) == m_typedChoice;
            break;
        }
    }
    emit SelectionChanged();
}

void FilePicker::SetListing(bool listing) {
    if (listing != m_listing) {
        m_listing = listing;
        emit ListingChanged();
    }
}

// Only changes the fields; the caller must follow with SelectionEdited, or the views keep the old
// marks. The row becomes current and anchor unchecked, so callers pass a valid one.
void FilePicker::SelectOnly(int row) {
    for (Entry& entry : m_entries) {
        entry.Selected = false;
    }
    if (Selectable(row)) {
        m_entries[static_cast<std::size_t>(row)].Selected = true;
    }
    m_current = row;
    m_anchor = row;
}

// Replaces the earlier selection with the rows between the two, both included, in either order:
// from 5 to 2 selects 2 to 5 and leaves 2 current.
void FilePicker::SelectRange(int from, int to) {
    const int low = std::min(from, to);
    const int high = std::max(from, to);
    for (int row = 0; row < rowCount(); ++row) {
        m_entries[static_cast<std::size_t>(row)].Selected = row >= low && row <= high;
    }
    m_current = to;
}

// The common end of every selection change by mouse or key. A row chosen now replaces a file typed
// in the path box.
void FilePicker::SelectionEdited() {
    m_typedProblem.clear();
    m_typedChoice.clear();
    if (m_mode == Mode::SaveFile && Selectable(m_current)) {
        const Entry& entry = m_entries[static_cast<std::size_t>(m_current)];
        // In save mode a file's row puts its name in the name box, while stepping over a folder
        // leaves the typed name alone.
        if (!entry.IsFolder && entry.Name != m_name) {
            m_name = entry.Name;
            emit NameChanged();
        }
    }
    // Any row may have lost or gained its mark, so the whole span is announced; an empty list has
    // no first and last index to give.
    if (rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
    }
    emit SelectionChanged();
}

void FilePicker::Click(int row, int modifiers) {
    if (!Selectable(row)) {
        return;
    }
    const bool control = (modifiers & Qt::ControlModifier) != 0;
    const bool shift = (modifiers & Qt::ShiftModifier) != 0;
    // Shift is tested before Control, so both together extend the range. The anchor stays put:
    // with it at 3, Shift on 6 selects 3 to 6, and Shift on 1 then selects 1 to 3. Shift without
    // an anchor falls through to the other cases.
    if (TakesSeveral() && shift && Selectable(m_anchor)) {
        const int anchor = m_anchor;
        SelectRange(anchor, row);
        m_anchor = anchor;
    } else if (TakesSeveral() && control) {
        Entry& entry = m_entries[static_cast<std::size_t>(row)];
        entry.Selected = !entry.Selected;
        m_current = row;
        m_anchor = row;
    } else {
        SelectOnly(row);
    }
    SelectionEdited();
}

void FilePicker::Move(int delta, bool extend) {
    if (rowCount() == 0) {
        return;
    }
    int row = 0;
    // With no current row, moving down starts at the first row and moving up at the last.
    // Otherwise the move stops at the ends: from row 20 of 25, a delta of 10 lands on 24.
    if (m_current < 0) {
        row = delta > 0 ? 0 : rowCount() - 1;
    } else {
        row = std::clamp(m_current + delta, 0, rowCount() - 1);
    }
    if (TakesSeveral() && extend && Selectable(m_anchor)) {
        const int anchor = m_anchor;
        SelectRange(anchor, row);
        m_anchor = anchor;
    } else {
        SelectOnly(row);
    }
    SelectionEdited();
}

void FilePicker::SelectAll() {
    if (!TakesSeveral()) {
        return;
    }
    for (Entry& entry : m_entries) {
        // Folders stay unselected, as SelectedUrls would not return them for a mode that opens
        // files.
        entry.Selected = !entry.IsFolder;
    }
    SelectionEdited();
}

// True means that a file was taken and the dialog can go on to accept; false that a folder was
// entered or the row does not exist. In save mode SelectionEdited also puts the file's name in the
// name box.
bool FilePicker::Activate(int row) {
    if (!Selectable(row)) {
        return false;
    }
    if (m_entries[static_cast<std::size_t>(row)].IsFolder) {
        GoTo(PathOf(row));
        return false;
    }
    SelectOnly(row);
    SelectionEdited();
    return true;
}

// True only when an existing file was chosen to open. False covers a folder entered, a save name
// filled in and a refused path; in the last case Problem has the reason, except for blank text.
bool FilePicker::TypePath(const QString& text) {
    const QString path = Resolve(text, m_folder);
    if (path.isEmpty()) {
        return false;
    }
    const QFileInfo info(path);
    if (info.isDir()) {
        GoTo(path);
        return false;
    }
    // Folder mode skips this block, so a file typed there is reported as a folder that does not
    // exist.
    if (m_mode != Mode::Folder && QFileInfo(info.path()).isDir()) {
        if (m_mode == Mode::SaveFile) {
            // Typing "/d/new.txt" in save mode shows "/d" and puts "new.txt" in the name box;
            // saving is still left to Proceed.
            GoTo(info.path());
            SetName(info.fileName());
            return false;
        }
        if (info.isFile()) {
            const QString folder = QDir::cleanPath(info.path());
            // Enter has to come before the lines that follow: it clears both the problem and the
            // typed file. The typed path is then joined just as PathOf joins it, because Listed
            // compares the two strings to mark the row.
            Enter(folder, info.fileName());
            if (!Listable(info.fileName())) {
                // A file the chosen type hides is still the one typed.
                m_typedProblem = QStringLiteral("The file ") + info.fileName() + QStringLiteral(" is not of this type.");
                emit SelectionChanged();
                return false;
            }
            // Chosen at once, without waiting for its folder's listing.
            m_typedChoice = folder == QLatin1String(RootName) ? folder + info.fileName()
                                                               : folder + QLatin1Char('/') + info.fileName();
            emit SelectionChanged();
            return true;
        }
        m_typedProblem = QStringLiteral("There is no file ") + path + QLatin1Char('.');
        emit SelectionChanged();
        return false;
    }
    // A folder dialog names the folder typed; the others the folder the typed file would be in.
    m_typedProblem = NoFolderText(m_mode == Mode::Folder ? path : info.path());
    emit SelectionChanged();
    return false;
}

bool FilePicker::Proceed() {
    if (m_mode == Mode::SaveFile) {
        // The name is resolved without the default suffix, so a folder typed as "docs" is
        // recognised. It is then entered and the name emptied, as "docs" would otherwise be looked
        // for inside itself.
        const QString path = Resolve(m_name, m_folder);
        if (!path.isEmpty() && QFileInfo(path).isDir()) {
            GoTo(path);
            SetName(QString());
            return false;
        }
        return CanAccept();
    }
    if (m_mode != Mode::Folder) {
        // Only a single selected folder that is also the current row is entered. Files selected
        // along with folders are accepted without the folders, and several folders alone give
        // false.
        const bool loneFolder = SelectedCount() == 1 && Selectable(m_current) &&
                                m_entries[static_cast<std::size_t>(m_current)].Selected &&
                                m_entries[static_cast<std::size_t>(m_current)].IsFolder;
        if (loneFolder) {
            GoTo(PathOf(m_current));
            return false;
        }
        return !SelectedUrls().isEmpty();
    }
    return CanAccept();
}

// A save name that cannot be accepted gives an empty list and leaves the remembered folder as it
// was. For "/d/a.txt" the folder remembered is "/d"; in folder mode it is the chosen folder
// itself.
QList<QUrl> FilePicker::Chosen() {
    const QList<QUrl> chosen = m_mode == Mode::SaveFile && !CanAccept() ? QList<QUrl>() : SelectedUrls();
    if (!chosen.isEmpty()) {
        const QString first = chosen.front().toLocalFile();
        m_chosenIn = m_mode == Mode::Folder ? first : QFileInfo(first).path();
    }
    return chosen;
}

} // namespace halvorn::app
