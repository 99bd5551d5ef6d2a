#pragma once

#include "viewmodels/common/StatusReport.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace halvorn {
class CnnScorer;
struct FrameResult;
} // namespace halvorn

namespace halvorn::app {

class PanelState;
class AsyncRunner;
class FrameRow;
class SettingsSaver;

// The frame-scoring network (`AiScoring`): the models installed as folders "<models>/<name>/model.onnx" (with an
// optional "model.json"), the one chosen (kept as "CnnModel"), whether scans score every light frame ("UseCnn"),
// and the selected frame scored on demand. The scorer of on-demand scoring is kept between calls, made again only
// for a model in another folder, and used by one call at a time on the pool; the frame is scored as a copy and its
// network fields put back on the UI thread. The window offers none of it while AiFeatures is off. UI thread.
class AiScoringPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList CnnModels READ CnnModels NOTIFY ModelsChanged)
    Q_PROPERTY(QString SelectedCnnModel READ SelectedCnnModel WRITE SetSelectedCnnModel NOTIFY ModelsChanged)
    Q_PROPERTY(QString CnnModelPath READ CnnModelPath NOTIFY ModelsChanged)
    Q_PROPERTY(bool IsCnnAvailable READ IsCnnAvailable NOTIFY ModelsChanged)
    Q_PROPERTY(bool HasSeveralCnnModels READ HasSeveralCnnModels NOTIFY ModelsChanged)
    Q_PROPERTY(bool UseCnn READ UseCnn WRITE SetUseCnn NOTIFY UseCnnChanged)
    Q_PROPERTY(bool IsAiScoring READ IsAiScoring NOTIFY ScoringChanged)
    Q_PROPERTY(bool CanScoreSelectedWithAi READ CanScoreSelectedWithAi NOTIFY ScoringChanged)

public:
    struct Needs {
        AsyncRunner& Runner;
        SettingsSaver& Settings;
        StatusReport Status;
        std::filesystem::path ModelsFolder; // "$XDG_DATA_HOME/Halvorn/models"
        // The selected row.
        const PanelState& State;
        // Keeps a scored frame in the scan database, marked as scored; empty without one.
        std::function<void(const FrameResult&)> StoreScored{};
    };

    explicit AiScoringPanel(Needs needs, QObject* parent = nullptr);
    ~AiScoringPanel() override;

    // The names of the model folders that hold "model.onnx", in the order people read them (QCollator).
    const QStringList& CnnModels() const { return m_models; }
    // The stored choice while it is installed, else the first model; empty without models.
    QString SelectedCnnModel() const;
    void SetSelectedCnnModel(const QString& name);
    // "<models>/<selected>/model.onnx"; empty without models.
    QString CnnModelPath() const;
    bool IsCnnAvailable() const;
    bool HasSeveralCnnModels() const { return m_models.size() > 1; }
    bool UseCnn() const;
    void SetUseCnn(bool on);
    bool IsAiScoring() const { return m_scoring; }
    // No scoring runs, a model is there and the selected row is a light frame without an error.
    bool CanScoreSelectedWithAi() const;

    // Lists the installed models again (the model folder may have changed since).
    Q_INVOKABLE void RefreshModels();
    // Scores the selected frame with the chosen model and says how it went on the status line.
    Q_INVOKABLE void ScoreSelectedWithAiAsync();
    // The model a scan scores with: its file while UseCnn is on and it is there; none otherwise.
    std::optional<std::filesystem::path> ScanModel() const;

    // The selection changed (the owner says so).
    void SelectionChanged() { emit ScoringChanged(); }

signals:
    void ModelsChanged();
    void UseCnnChanged();
    void ScoringChanged();

private:
    struct Kept; // the scorer kept between calls, with the lock that lets one call use it at a time

    Needs m_needs;
    QStringList m_models;
    bool m_scoring = false;
    std::shared_ptr<Kept> m_kept;
};

} // namespace halvorn::app
