/*
 * Fits the frame sheet to its width, keeps the detail and session stretch switches in step with
 * the settings and the thumbnail loader, and builds the context menu of a frame. The panel owns
 * the loader through m_thumbnails, while m_look.Images is a plain pointer to the same object, so
 * both have to change together. A switch that does not change saves and signals nothing. The
 * menu's verdict and stack actions hold a path instead of a row and look the row up when they run.
 */
#include "viewmodels/frames/FramesPanel.h"

#include "viewmodels/common/FrameImages.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/menu/FrameMenu.h"
#include "viewmodels/menu/MenuBuilder.h"
#include "viewmodels/preview/PreviewPanel.h"
#include "viewmodels/records/StackFrameSets.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace halvorn::app {

// Whole tiles that fit beside the gutter, never fewer than one. A width of 620 gives (620 - 14) /
// 202 = 3 columns, and 619 gives 2.
int FramesPanel::SheetColumnsFor(double width) {
    constexpr double Gutter = 14;
    constexpr double TileWidth = 202; // 196 and a margin of 3 on each side
    // NaN and infinity must be caught here, because casting them to int further down is undefined.
    if (!std::isfinite(width) || width < Gutter + TileWidth) {
        return 1;
    }
    return static_cast<int>(std::floor((width - Gutter) / TileWidth));
}

void FramesPanel::SetSheetWidth(double width) {
    SetSheetColumns(SheetColumnsFor(width));
}

QVariantList FramesPanel::FramesOf(const QVariant& line) {
    return line.canConvert<SheetRow>() ? line.value<SheetRow>().FrameList() : QVariantList();
}

bool FramesPanel::IsLibraryView() const {
    return IsMosaicsView() || IsAnnotateView() || IsStacksView() || IsProjectsView();
}

void FramesPanel::SetSheetDetail(bool on) {
    if (!Assign(m_sheetDetail, on)) {
        return;
    }
    m_needs.Settings.Settings().SheetDetail = on;
    m_needs.Settings.Request();
    if (m_thumbnails) {
        m_thumbnails->SetDetail(on);
    }
    emit SheetDetailChanged();
}

void FramesPanel::SetSessionStretch(bool on) {
    if (!Assign(m_sessionStretch, on)) {
        return;
    }
    m_needs.Settings.Settings().SessionStretch = on;
    m_needs.Settings.Request();
    emit SessionStretchChanged();
    UpdateStretchReferences();
}

// A new loader is given the current detail and stretch state here, since SetSheetDetail only
// reaches a loader that already exists. A null loader is accepted and leaves m_look.Images null.
void FramesPanel::SetThumbnails(std::unique_ptr<FrameImages> loader) {
    m_thumbnails = std::move(loader);
    m_look.Images = m_thumbnails.get();
    if (m_thumbnails) {
        m_thumbnails->SetDetail(m_sheetDetail);
    }
    UpdateStretchReferences();
}

void FramesPanel::StopThumbnails() {
    // The rows stop asking first; the workers are joined as the loader goes.
    m_look.Images = nullptr;
    m_thumbnails.reset();
}

// No references are passed while session stretch is off. Otherwise they come from all rows, not
// just those the filter shows, with the optional StretchReference callback adding its own.
void FramesPanel::UpdateStretchReferences() {
    if (!m_thumbnails) {
        return;
    }
    if (!m_sessionStretch) {
        m_thumbnails->SetStretchReferences(std::nullopt);
        return;
    }
    m_thumbnails->SetStretchReferences(PreviewPanel::StretchReferencesOf(
        m_allRows, m_needs.StretchReference ? m_needs.StretchReference() : std::nullopt));
}

Command* FramesPanel::SetSheetContentCommand() {
    return m_commands.Get("SetSheetContent", [this](const QVariant& key) { SetSheetContent(key.toString()); });
}

Command* FramesPanel::SetStretchCommand() {
    return m_commands.Get("SetStretch", [this](const QVariant& key) { SetStretch(key.toString()); });
}

// The menu acts on the selection when the row is one of two or more selected rows, as the verdicts do.
MenuModel* FramesPanel::FrameMenuFor(FrameRow* row) {
    // deleteLater keeps the old menu alive until control is back in the event loop, so a call made
    // from one of its own actions does not destroy it while it runs.
    if (m_frameMenu != nullptr) {
        m_frameMenu->deleteLater();
        m_frameMenu = nullptr;
    }
    if (row == nullptr) {
        return nullptr;
    }
    const bool inSelection = std::find(m_selectedRows.begin(), m_selectedRows.end(), row) != m_selectedRows.end();
    // Zero means the menu speaks of this row alone. With three rows selected, a menu on one of
    // them gets 3, and a menu on a fourth row gets 0.
    const int selected = inSelection && m_selectedRows.size() >= 2 ? static_cast<int>(m_selectedRows.size()) : 0;
    const FrameResult& result = row->Result();
    const FrameMenu texts = FrameMenu::For({.Judgeable = row->IsJudgeable(),
                                            .Manual = row->IsManual(),
                                            .SelectedCount = selected,
                                            .ViewerMode = m_viewerMode,
                                            .Filter = QString::fromStdString(result.Filter.value_or("")),
                                            .Target = row->TargetName()});
    // The row may go (a rescan) while the menu is open: the actions find it again by its path.
    const std::string path = result.Path;
    MenuBuilder menu;
    const auto openStack = [this, path](int set) {
        return [this, path, set] {
            if (!m_needs.OpenStack) {
                return;
            }
            // The frames like this one are matched to the frame the menu was opened on.
            if (set == StackFrameSets::Matched) {
                // The row is selected before the stack opens, as the matching starts from the
                // selected frame. If the row has gone, the selection stays as it is and the stack
                // still opens.
                if (FrameRow* target = RowOf(QString::fromStdString(path))) {
                    SetSelectedRow(target);
                }
            }
            m_needs.OpenStack(set);
        };
    };
    texts.AddTo(menu, {.StackSelected = openStack(StackFrameSets::Chosen),
                       .StackAll = openStack(StackFrameSets::Matched),
                       .Stacking = m_needs.SharedState != nullptr && m_needs.SharedState->AnyStackRunning(),
                       .SetVerdict =
                           [this, path](const QString& verdict) {
                               // SetManualVerdict works out the affected rows at the click, so a
                               // selection changed since the menu was built is the one that
                               // counts.
                               if (FrameRow* target = RowOf(QString::fromStdString(path))) {
                                   SetManualVerdict(target, verdict);
                               }
                           },
                       .CopyPath =
                           [path] {
                               if (QClipboard* clipboard = QGuiApplication::clipboard()) {
                                   clipboard->setText(QString::fromStdString(path));
                               }
                           }});
    if (m_needs.ColourSection) {
        m_needs.ColourSection(menu);
    }
    m_frameMenu = menu.Take(this);
    return m_frameMenu;
}

} // namespace halvorn::app
