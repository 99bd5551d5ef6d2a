#include "viewmodels/MainViewModel.h"

#include "decoders/PictureFiles.h"
#include "pictures/FitsReader.h"
#include "stores/FileAssociation.h"
#include "viewmodels/PropertyRule.h"

namespace halvorn::app {

namespace {

constexpr const char* CannotRead = "Could not read the header: ";

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

void MainViewModel::OnSelectionShown() {
    RefreshHeader();
    ShowPreview(m_selectedRow);
}

void MainViewModel::SetHeaderOpen(bool open) {
    if (!Assign(m_headerOpen, open)) {
        return;
    }
    emit HeaderChanged();
    RefreshHeader();
}

Command* MainViewModel::ToggleHeaderCommand() {
    return m_commands.Get("ToggleHeader", [this](const QVariant&) { ToggleHeader(); });
}

void MainViewModel::SetDisplayPanelOpen(bool open) {
    if (Assign(m_displayPanelOpen, open)) {
        emit DisplayPanelOpenChanged();
    }
}

Command* MainViewModel::ToggleDisplayPanelCommand() {
    return m_commands.Get("ToggleDisplayPanel", [this](const QVariant&) { ToggleDisplayPanel(); });
}

Command* MainViewModel::ToggleInspectorCommand() {
    return m_commands.Get("ToggleInspector", [this](const QVariant&) { ToggleInspector(); });
}

void MainViewModel::SetHeaderFilter(const QString& filter) {
    if (Assign(m_headerFilter, filter)) {
        ApplyHeaderFilter();
    }
}

void MainViewModel::RefreshHeader() {
    if (!m_headerOpen) {
        return;
    }
    if (m_selectedRow == nullptr) {
        m_headerRead.Cancel();
        m_headerLines.clear();
        m_headerPath.reset();
        m_headerTitle.clear();
        ApplyHeaderFilter();
        return;
    }
    const std::string path = m_selectedRow->Result().Path;
    m_headerTitle = m_selectedRow->ShortName();
    if (m_headerPath == path && !m_headerLines.empty()) {
        m_headerRead.Cancel(); // a read of another frame still running no longer counts
        emit HeaderChanged();
        return;
    }
    emit HeaderChanged();
    ++m_headerReadsStarted;
    m_headerRead.Submit(
        [path](std::stop_token) { return FitsReader::ReadCards(path, PictureFiles::Decoder()); },
        [this, path](Outcome<std::vector<HeaderCard>> cards) {
            m_headerLines.clear();
            if (cards.HasValue()) {
                for (const auto& card : cards.Value()) {
                    m_headerLines.push_back({FromStd(card.Keyword), FromStd(card.Value), FromStd(card.Comment)});
                }
                m_headerPath = path;
            } else {
                const QString reason = cards.IsFailed() ? FromStd(cards.Error()) : "cancelled";
                m_headerLines.push_back({{}, {}, CannotRead + reason});
                m_headerPath.reset(); // read again next time
            }
            ApplyHeaderFilter();
        });
}

void MainViewModel::ApplyHeaderFilter() {
    const QString filter = m_headerFilter.trimmed();
    m_headerShown.clear();
    for (const auto& line : m_headerLines) {
        if (filter.isEmpty() || line.Keyword.contains(filter, Qt::CaseInsensitive) ||
            line.Value.contains(filter, Qt::CaseInsensitive) || line.Comment.contains(filter, Qt::CaseInsensitive)) {
            m_headerShown.push_back(line);
        }
    }
    emit HeaderChanged();
}

QVariantList MainViewModel::HeaderShownValues() const {
    QVariantList values;
    for (const auto& line : m_headerShown) {
        values.push_back(QVariantMap{
            {"Keyword", line.Keyword}, {"Value", line.Value}, {"Comment", line.Comment}, {"Text", line.Text()}});
    }
    return values;
}

QString MainViewModel::HeaderCountText() const {
    if (!m_headerFilter.trimmed().isEmpty()) {
        return QString::number(m_headerShown.size()) + " of " + QString::number(m_headerLines.size()) + " cards";
    }
    return QString::number(m_headerLines.size()) + " cards";
}

QString MainViewModel::HeaderText() const {
    QString text;
    for (const auto& line : m_headerShown) {
        text += line.Text() + "\r\n";
    }
    return text;
}

bool MainViewModel::CanSwitchFitsViewer() const {
    return FileAssociation::CanRegister();
}

void MainViewModel::RefreshFitsViewer() {
    if (m_fitsViewerRunning || !CanSwitchFitsViewer()) {
        return;
    }
    m_runner.Start<bool>([](std::stop_token) { return FileAssociation::IsDefault(); },
                         [this](Outcome<bool> isDefault) {
                             if (isDefault.HasValue() && !m_fitsViewerRunning &&
                                 Assign(m_fitsViewerDefault, isDefault.Value())) {
                                 emit FitsViewerChanged();
                             }
                         });
}

void MainViewModel::ToggleFitsViewer() {
    if (m_fitsViewerRunning || !CanSwitchFitsViewer()) {
        return;
    }
    m_fitsViewerRunning = true;
    struct Switched {
        FileAssociationResult Result;
        bool IsDefault = false;
    };
    m_runner.Start<Switched>(
        [program = m_programPath, registering = !m_fitsViewerDefault](std::stop_token) {
            Switched done{.Result = registering ? FileAssociation(program).Register() : FileAssociation::Unregister()};
            done.IsDefault = FileAssociation::IsDefault();
            return done;
        },
        [this](Outcome<Switched> switched) {
            m_fitsViewerRunning = false;
            if (switched.HasValue()) {
                m_fitsViewerDefault = switched.Value().IsDefault;
                m_fitsViewerNote = FromStd(switched.Value().Result.Message);
            } else if (switched.IsFailed()) {
                m_fitsViewerNote = FromStd(switched.Error());
            }
            emit FitsViewerChanged();
        });
}

} // namespace halvorn::app
