/*
 * Guards the scan panel's actions and passes them on through the m_needs callbacks, which do the
 * work. Starting and clearing both go through CanStart, so neither happens while this panel scans
 * or a stack runs. Where an action leaves the viewer and clears the list, it does so in that
 * order, and before a new scan starts.
 */
#include "viewmodels/scan/ScanPanel.h"

#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/PanelState.h"
#include "workflow/FrameFiles.h"

#include <algorithm>
#include <string>
#include <vector>

namespace halvorn::app {

bool ScanPanel::CanStart() const {
    // Without a SharedState there is no stack to ask about, so the panel's own running flag
    // decides alone.
    return !m_isRunning && !(m_needs.SharedState != nullptr && m_needs.SharedState->AnyStackRunning());
}

void ScanPanel::Analyse() {
    if (!CanStart()) {
        return;
    }
    m_needs.LeaveViewer();
    m_needs.Start(false);
}

void ScanPanel::Rescan() {
    if (!CanStart()) {
        return;
    }
    const FrameRow* selected = m_needs.SharedState != nullptr ? m_needs.SharedState->SelectedRow() : nullptr;
    // Copied out before ClearList, so nothing later depends on the row pointer. With no selection
    // the path is empty.
    const std::string selectedPath = selected != nullptr ? selected->Result().Path : std::string();
    m_needs.LeaveViewer();
    m_needs.ClearList();
    // The rescan reads the same frames: the one looked at stays selected.
    m_needs.SelectWhenListed(selectedPath);
    m_needs.Start(true);
}

void ScanPanel::Cancel() {
    m_needs.Stop();
}

void ScanPanel::ClearScan() {
    if (!CanClear()) {
        return;
    }
    m_needs.LeaveViewer();
    m_needs.ClearList();
    m_needs.Status("Results cleared. Choose a folder and press Scan.", false);
}

bool ScanPanel::CanClear() const {
    return CanStart() && m_needs.HasResults();
}

// Returns false without calling Start when CanStart refuses; otherwise the answer is Start's own.
bool ScanPanel::ScanChosenFolders() {
    return CanStart() && m_needs.Start(false);
}

void ScanPanel::ApplyPickedFolders(const QStringList& folders) {
    std::vector<std::string> all = FrameFiles::SplitFolders(m_folderPath.toStdString());
    for (const auto& folder : folders) {
        const std::string path = folder.toStdString();
        // Compared as exact text, also against folders added in this loop: A and B listed, B and C
        // picked, gives "A; B; C".
        if (std::find(all.begin(), all.end(), path) == all.end()) {
            all.push_back(path);
        }
    }
    QStringList joined;
    for (const auto& folder : all) {
        joined.push_back(QString::fromStdString(folder));
    }
    SetFolderPath(joined.join("; "));
    // Read before the switch is turned off, because the message below depends on the old value.
    const bool hadSubfolders = m_scanSubfolders;
    SetScanSubfolders(false);
    if (ScanChosenFolders()) {
        return;
    }
    m_needs.Status(QString::number(all.size()) + " folders ready to scan." +
                       (hadSubfolders ? " Subfolders turned off so only the ticked folders are scanned." : ""),
                   false);
}

Command* ScanPanel::AnalyseCommand() {
    return m_commands.Get("Analyse", [this](const QVariant&) { Analyse(); });
}

Command* ScanPanel::RescanCommand() {
    return m_commands.Get("Rescan", [this](const QVariant&) { Rescan(); });
}

Command* ScanPanel::CancelCommand() {
    return m_commands.Get("Cancel", [this](const QVariant&) { Cancel(); });
}

Command* ScanPanel::ClearScanCommand() {
    return m_commands.Get("ClearScan", [this](const QVariant&) { ClearScan(); }, [this] { return CanClear(); });
}

} // namespace halvorn::app
