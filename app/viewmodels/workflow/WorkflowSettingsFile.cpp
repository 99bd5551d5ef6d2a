// The chosen workflow's switches, pauses and step settings saved as a settings file and read back into the
// workflow of the same kind, for this target or another.
#include "viewmodels/workflow/WorkflowViewModel.h"

#include "common/OperationErrors.h"
#include "common/SaveFailure.h"
#include "workflow/recipes/WorkflowFile.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace halvorn::app {
namespace {

std::filesystem::path PathOf(const QString& text) {
    const QString local = text.startsWith(QLatin1String("file:")) ? QUrl(text).toLocalFile() : text;
    return std::filesystem::path(local.toStdU16String());
}

QString FileNameOf(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.filename().u16string());
}

} // namespace

QString WorkflowViewModel::ChosenTitle() const {
    return m_selected ? QString::fromStdString(m_selected->Title()) : QString();
}

QString WorkflowViewModel::SettingsFileName() const {
    QString name = m_selected ? ChosenTitle() : QStringLiteral("workflow");
    name.replace(QChar(' '), QChar('_')).replace(QChar('+'), QChar('_'));
    return name + QStringLiteral(".vdflow");
}

void WorkflowViewModel::SaveSettings(const QString& path) {
    const Workflow* flow = Chosen();
    if (!flow || path.isEmpty()) {
        return;
    }
    const std::filesystem::path file = PathOf(path);
    try {
        // Written beside the file and renamed over it: a failed save keeps the earlier file whole.
        WorkflowFile::Save(file, *flow, m_setup.Target);
    } catch (const std::system_error& error) {
        SetStatus(QString::fromStdString(
                      SaveFailure::Sentence("the workflow settings", file.filename().string(), file, error)),
                  true);
        return;
    }
    SetStatus(QStringLiteral("Saved the settings of %1 to %2.").arg(QString::fromStdString(flow->Title), FileNameOf(file)),
              false);
}

void WorkflowViewModel::LoadSettings(const QString& path) {
    if (m_busy || m_disposed || m_loadingSettings || path.isEmpty()) {
        return;
    }
    const std::filesystem::path file = PathOf(path);
    m_loadingSettings = true;
    SetStatus(QStringLiteral("Loading %1…").arg(FileNameOf(file)), false);
    // The file is read on the pool (a slow disk or a network folder never holds the window); what it holds is
    // applied here, on the UI thread, where the steps live.
    QPointer<WorkflowViewModel> self(this);
    UiDispatcher& dispatcher = m_services.Dispatcher;
    m_services.Pool.RunShort([self, file, &dispatcher] {
        auto loaded = std::make_shared<WorkflowFile::Loaded>();
        std::optional<QString> failure;
        try {
            // A FIFO, a device or a file over 4 MiB is refused unread; text that is not our JSON is refused whole.
            *loaded = WorkflowFile::Load(file);
        } catch (const std::runtime_error& error) {
            failure = QString::fromStdString(error.what());
        }
        dispatcher.Post([self, loaded, failure] {
            if (self && !self->m_disposed) {
                self->m_loadingSettings = false;
                if (failure) {
                    self->SetStatus(QStringLiteral("Could not load: ") + *failure, true);
                } else if (!self->m_busy) {
                    self->ApplySettings(*loaded);
                }
            }
        });
    });
}

void WorkflowViewModel::ApplySettings(const WorkflowFile::Loaded& loaded) {
    const auto match = std::find_if(m_items.begin(), m_items.end(),
                                    [&](const WorkflowItem& item) { return item.Flow().Id == loaded.WorkflowId; });
    if (match == m_items.end()) {
        const std::string& named = loaded.Title.empty() ? loaded.WorkflowId : loaded.Title;
        SetStatus(QStringLiteral("The file is for %1, which %2 has not the filters for.")
                      .arg(QString::fromStdString(named), QString::fromStdString(m_setup.Target)),
                  true);
        return;
    }
    const WorkflowItem item = *match;
    Select(item);
    int steps = 0;
    try {
        steps = WorkflowFile::Apply(item.Flow(), loaded, Culture());
    } catch (const InvalidData& error) {
        // Nothing was applied: the file is refused as a whole.
        SetStatus(QStringLiteral("Could not load: ") + QString::fromStdString(error.what()), true);
        return;
    } catch (const WorkflowFile::Json::exception& error) {
        SetStatus(QStringLiteral("Could not load: Not a workflow file: ") + QString::fromStdString(error.what()), true);
        return;
    }
    Changed();
    const QString madeFor = loaded.Target.empty()
                                ? QString()
                                : QStringLiteral(" settings made for ") + QString::fromStdString(loaded.Target);
    SetStatus(QStringLiteral("Loaded %1%2: %3 step%4 set. Run it to make the picture.")
                  .arg(QString::fromStdString(item.Title()), madeFor, QString::number(steps),
                       steps == 1 ? QString() : QStringLiteral("s")),
              false);
}

} // namespace halvorn::app
