/*
 * Lists the frame folders below a root in the background and keeps them as rows to filter, select,
 * tick and accept. Open and SetRoot lead to List, whose counts from CountFrames come back to
 * ShowListing; that fills m_rows and then, through ApplyFilter, m_folders. m_rows owns the rows,
 * while m_folders holds plain pointers to those the filter lets through. Ticks belong to the rows
 * and outlast filtering, whereas the selection, m_current and m_anchor concern shown rows only.
 */
#include "viewmodels/common/FolderPickerViewModel.h"

#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/common/SettingsSaver.h"
#include "workflow/FrameFiles.h"


#include <algorithm>
#include <filesystem>
#include <string_view>
#include <stdexcept>
#include <system_error>

namespace halvorn::app {
namespace fs = std::filesystem;

namespace {

bool IsHidden(const fs::path& path) {
    const auto name = path.filename().native();
    return !name.empty() && name.front() == '.';
}

QString FromPath(const std::string& path) {
    return QString::fromStdString(path);
}

} // namespace

// Takes over the remembered root but lists nothing yet; that waits for Open.
FolderPickerViewModel::FolderPickerViewModel(SettingsSaver& settings, AsyncRunner& runner,
                                             const FrameFiles& frameFiles, AcceptAction accept, QObject* parent)
    : QObject(parent), m_settings(settings), m_frameFiles(frameFiles), m_accept(std::move(accept)),
      m_commands(*this), m_folders(this), m_rootPath(FromPath(settings.Settings().MultiFolderRoot.value_or(""))),
      m_listingSlot(runner) {}

// The pointers stay owned by m_rows and are valid only until the next List clears it.
std::vector<FolderChoice*> FolderPickerViewModel::AllRows() const {
    std::vector<FolderChoice*> rows;
    rows.reserve(m_rows.size());
    for (const auto& row : m_rows) {
        rows.push_back(row.get());
    }
    return rows;
}

void FolderPickerViewModel::SetFilter(const QString& filter) {
    if (!Assign(m_filter, filter)) {
        return;
    }
    ApplyFilter();
    emit FilterChanged();
}

void FolderPickerViewModel::Open() {
    SetVisible(true);
    // With an error code, a remembered root that is gone or unreadable counts as no directory
    // instead of throwing.
    std::error_code error;
    if (m_rows.empty() && !m_rootPath.isEmpty() && fs::is_directory(m_rootPath.toStdString(), error)) {
        List(m_rootPath);
    }
}

void FolderPickerViewModel::SetRoot(const QString& path) {
    if (Assign(m_rootPath, path)) {
        emit RootPathChanged();
    }
    // Stored and listed even when the path is unchanged, so choosing the same root again refreshes
    // the rows.
    m_settings.Settings().MultiFolderRoot = path.toStdString();
    m_settings.Request();
    List(path);
}

void FolderPickerViewModel::List(const QString& root) {
    // The shown pointers go before the rows they point to are destroyed.
    m_folders.Clear();
    m_rows.clear();
    m_anchor = -1;
    SetCurrent(-1);
    // With no rows left, this resets the summary and HasSelection, since the ticks went with the
    // rows.
    UpdateSelection();
    SetListing(true);
    SetMessage("Looking for folders with FITS frames…");
    const std::string rootPath = root.toStdString();
    // The background part takes its own copy of the path and never touches the view model; it does
    // use m_frameFiles by reference, which must outlive the work. Only the second function changes
    // rows and properties.
    m_listingSlot.Submit(
        [rootPath, &frameFiles = m_frameFiles](std::stop_token stop) {
            return CountFrames(rootPath, frameFiles, stop);
        },
        [this, root](Outcome<FolderCounts> outcome) {
            if (outcome.HasValue()) {
                ShowListing(root, outcome.Value());
            } else if (outcome.IsFailed()) {
                SetMessage("Could not read the folder: " + QString::fromStdString(outcome.Error()));
            }
            SetListing(false);
        });
}

FolderPickerViewModel::FolderCounts FolderPickerViewModel::CountFrames(const std::string& root,
                                                                       const FrameFiles& frameFiles,
                                                                       std::stop_token stop) {
    FolderCounts counts;
    std::error_code error;
    // Folders that deny permission are skipped instead of ending the walk with an error.
    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, error);
    if (error) {
        throw std::runtime_error(error.message());
    }
    // Files of one folder mostly come one after another: the folder's count is kept at hand while they do, so
    // most files cost no lookup and no copy of their folder's path.
    std::string lastFolder;
    int* lastCount = nullptr;
    for (const fs::recursive_directory_iterator end; walk != end && !stop.stop_requested();
         walk.increment(error)) {
        if (error) {
            // An entry that cannot be read is passed over; the walk goes on with the next one.
            error.clear();
            continue;
        }
        const auto& entry = *walk;
        if (IsHidden(entry.path())) {
            // A hidden folder is passed over with everything below it. is_directory looks through
            // a link, hence the separate link test; the walk does not enter links anyway.
            if (entry.is_directory(error) && !entry.is_symlink(error)) {
                walk.disable_recursion_pending();
            }
            continue;
        }
        if (!entry.is_regular_file(error) || !frameFiles.IsScannableFrame(entry.path())) {
            continue;
        }
        const std::string& path = entry.path().native();
        // Cuts the path before its last slash: "/n/Ha/a.fits" gives "/n/Ha". The view points into
        // the current entry's path, so the text is copied into lastFolder before the walk moves
        // on.
        const std::string_view folder(path.data(), std::min(path.size(), path.rfind('/')));
        if (lastCount == nullptr || folder != lastFolder) {
            lastFolder.assign(folder);
            // A new folder starts at 0. Elements of a std::map do not move when others are
            // inserted, so the pointer stays good.
            lastCount = &counts[lastFolder];
        }
        ++*lastCount;
    }
    // A stopped walk also ends here, with the counts gathered so far.
    return counts;
}

void FolderPickerViewModel::ShowListing(const QString& root, const FolderCounts& counts) {
    // Every folder was met below the root as written, so its relative path is what follows the root's text.
    std::string prefix = root.toStdString();
    if (!prefix.empty() && prefix.back() != '/') {
        prefix += '/';
    }
    for (const auto& [folder, count] : counts) {
        // Below root "/n", whose prefix is "/n/", folder "/n/Ha" is shown as "Ha"; "/n" itself is
        // not longer than the prefix and gets the root label.
        const QString relative = folder.size() > prefix.size() && folder.starts_with(prefix)
                                     ? FromPath(folder.substr(prefix.size()))
                                     : QString(FolderChoice::RootLabel);
        // The rows have no QObject parent, because the unique_ptr owns them. Each change of a tick
        // recomputes the summary.
        m_rows.push_back(
            std::make_unique<FolderChoice>(FromPath(folder), relative, count, [this] { UpdateSelection(); }));
    }
    // Paths that differ only in case compare equal here and keep the order of the map.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const auto& a, const auto& b) {
        return QString::compare(a->RelativePath(), b->RelativePath(), Qt::CaseInsensitive) < 0;
    });
    ApplyFilter();
    SetMessage(m_rows.empty() ? "No FITS frames anywhere under this folder." : "");
}

// A row is shown when its relative path contains every word, in any order and case: "ha m31" finds
// "M31/Ha". Without words, all rows are shown.
void FolderPickerViewModel::ApplyFilter() {
    const QStringList words = m_filter.split(' ', Qt::SkipEmptyParts);
    std::vector<FolderChoice*> shown;
    for (const auto& row : m_rows) {
        const bool all = std::all_of(words.begin(), words.end(), [&](const QString& word) {
            return row->RelativePath().contains(word, Qt::CaseInsensitive);
        });
        if (all) {
            shown.push_back(row.get());
        } else {
            // Only the selection is dropped; a hidden row keeps its tick and still counts in the
            // summary and in Accept.
            row->SetIsSelected(false);
        }
    }
    m_folders.ReplaceAll(std::move(shown));
    // Both indexes are positions in the previous shown list and mean nothing in the new one.
    m_anchor = -1;
    SetCurrent(-1);
}

void FolderPickerViewModel::ClickRow(int index, int modifiers) {
    const auto& shown = m_folders.Items();
    if (index < 0 || index >= static_cast<int>(shown.size())) {
        return;
    }
    const auto keys = Qt::KeyboardModifiers::fromInt(modifiers);
    // Shift leaves the anchor where it is, so a further Shift click spans anew from the same row.
    // Without an anchor, Shift has no effect and the click is handled as if it were not held.
    if (keys.testFlag(Qt::ShiftModifier) && m_anchor >= 0) {
        SelectRange(m_anchor, index);
    } else if (keys.testFlag(Qt::ControlModifier)) {
        FolderChoice* row = shown[static_cast<std::size_t>(index)];
        row->SetIsSelected(!row->IsSelected());
        m_anchor = index;
    } else {
        SelectRange(index, index);
        m_anchor = index;
    }
    SetCurrent(index);
}

void FolderPickerViewModel::MoveCurrent(int delta, bool extend) {
    const int count = static_cast<int>(m_folders.Items().size());
    if (count == 0) {
        return;
    }
    // Without a current row any move lands on the first one. Otherwise the move stops at the ends:
    // from row 8 of 10, a delta of 5 gives row 9.
    const int next = m_current < 0 ? 0 : std::clamp(m_current + delta, 0, count - 1);
    if (extend) {
        // Extending without an anchor starts from the current row, or from the first when there is
        // none.
        m_anchor = m_anchor < 0 ? std::max(m_current, 0) : m_anchor;
        SelectRange(m_anchor, next);
    } else {
        SelectRange(next, next);
        m_anchor = next;
    }
    SetCurrent(next);
}

bool FolderPickerViewModel::SelectFirstIfNone() {
    const auto& shown = m_folders.Items();
    if (shown.empty()) {
        return false;
    }
    const auto selected = std::find_if(shown.begin(), shown.end(), [](const FolderChoice* row) {
        return row->IsSelected();
    });
    if (selected == shown.end()) {
        ClickRow(0, Qt::NoModifier);
    } else if (m_current < 0) {
        // Filtering clears the current index but leaves shown rows selected; the keyboard then
        // resumes at the first of them, with the selection untouched.
        SetCurrent(static_cast<int>(selected - shown.begin()));
    }
    return true;
}

std::vector<FolderChoice*> FolderPickerViewModel::SelectedRows() const {
    std::vector<FolderChoice*> selected;
    for (FolderChoice* row : m_folders.Items()) {
        if (row->IsSelected()) {
            selected.push_back(row);
        }
    }
    return selected;
}

// Replaces the whole selection: shown rows outside the range are deselected. The ends may come in
// either order, so 5 to 2 selects rows 2 to 5.
void FolderPickerViewModel::SelectRange(int from, int to) {
    const auto [low, high] = std::minmax(from, to);
    const auto& shown = m_folders.Items();
    for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
        shown[static_cast<std::size_t>(i)]->SetIsSelected(i >= low && i <= high);
    }
}

void FolderPickerViewModel::SetCurrent(int index) {
    if (Assign(m_current, index)) {
        emit CurrentIndexChanged();
    }
}

// Counts the ticks over all rows, hidden ones included, so the summary matches what Accept hands
// over. Two ticked folders of 120 and 20 frames give "2 folders · 140 frames".
void FolderPickerViewModel::UpdateSelection() {
    int folders = 0;
    long long frames = 0;
    for (const auto& row : m_rows) {
        if (row->IsChecked()) {
            ++folders;
            frames += row->FrameCount();
        }
    }
    const QString summary = folders == 0 ? QString("Nothing selected")
                                         : QString::number(folders) + (folders == 1 ? " folder" : " folders") +
                                               " · " + QString::number(frames) + " frames";
    if (Assign(m_hasSelection, folders > 0)) {
        emit HasSelectionChanged();
    }
    if (Assign(m_selectionSummary, summary)) {
        emit SelectionSummaryChanged();
    }
}

void FolderPickerViewModel::ToggleChecked(const std::vector<FolderChoice*>& rows) {
    if (rows.empty()) {
        return;
    }
    // Decided once, before any tick changes: a mixed set becomes fully ticked, and only a fully
    // ticked one is unticked.
    const bool allTicked = std::all_of(rows.begin(), rows.end(), [](const FolderChoice* row) {
        return row->IsChecked();
    });
    for (auto* row : rows) {
        row->SetIsChecked(!allTicked);
    }
}

void FolderPickerViewModel::SelectShown(const QString& which) {
    // Any word other than "all" unticks. Rows hidden by the filter keep their ticks either way.
    const bool tick = which == "all";
    for (auto* row : m_folders.Items()) {
        row->SetIsChecked(tick);
    }
}

void FolderPickerViewModel::Accept() {
    QStringList chosen;
    for (const auto& row : m_rows) {
        if (row->IsChecked()) {
            chosen.push_back(row->FullPath());
        }
    }
    // With nothing ticked, the dialog stays open and the accept action is not called.
    if (chosen.isEmpty()) {
        return;
    }
    // Hidden before the accept action runs, so that action already finds the dialog closed.
    SetVisible(false);
    if (m_accept) {
        m_accept(chosen);
    }
}

void FolderPickerViewModel::Cancel() {
    if (m_listing) {
        // The listing's late result is dropped; the rows stay empty, so the next opening lists again.
        m_listingSlot.Cancel();
        // Reset here, since the dropped result will not do it.
        SetListing(false);
    }
    SetVisible(false);
}

Command* FolderPickerViewModel::SelectShownCommand() {
    // Given no test, as are the other two commands, so it can run at any time; Accept itself
    // guards against an empty choice.
    return m_commands.Get("SelectShown", [this](const QVariant& which) { SelectShown(which.toString()); });
}

Command* FolderPickerViewModel::AcceptCommand() {
    return m_commands.Get("Accept", [this](const QVariant&) { Accept(); });
}

Command* FolderPickerViewModel::CancelCommand() {
    return m_commands.Get("Cancel", [this](const QVariant&) { Cancel(); });
}

void FolderPickerViewModel::SetVisible(bool visible) {
    if (Assign(m_visible, visible)) {
        emit IsVisibleChanged();
    }
}

void FolderPickerViewModel::SetMessage(const QString& message) {
    if (Assign(m_message, message)) {
        emit MessageChanged();
    }
}

void FolderPickerViewModel::SetListing(bool listing) {
    if (Assign(m_listing, listing)) {
        emit IsListingChanged();
    }
}

} // namespace halvorn::app
