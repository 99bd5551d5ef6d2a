#pragma once

#include "stacking/buildup/BuildUpRejection.h"
#include "stacking/buildup/BuildUpStep.h"
#include "stackrecords/BuildUpFocus.h"
#include "viewmodels/buildup/BuildUpRemake.h"
#include "viewmodels/common/IDefaultValues.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace halvorn {
struct StackProgress;
}

namespace halvorn::app {

class AsyncRunner;
class NightVision;

// The stack growing while it is made, and its replay afterwards (`BuildUp`): every step the run reports with its
// figures, pass line, whole picture and full-size detail, the one-frame wipe, the noise and drift charts, the pixels
// the second pass left out in red, and the detail moved by a click on the picture (during the run for the steps to
// come, afterwards re-made for every step). Pictures are drawn and crops re-made on the pool, the newest winning.
// UI thread.
class BuildUpPanel final : public QObject, public IDefaultValues {
    Q_OBJECT
    Q_PROPERTY(bool BuildUpVisible READ BuildUpVisible NOTIFY VisibleChanged)
    Q_PROPERTY(QString BuildUpText READ BuildUpText NOTIFY TextsChanged)
    Q_PROPERTY(QString BuildUpPass READ BuildUpPass NOTIFY TextsChanged)
    Q_PROPERTY(QString BuildUpPassTip READ BuildUpPassTip NOTIFY TextsChanged)
    Q_PROPERTY(QString BuildUpCleaner READ BuildUpCleaner NOTIFY TextsChanged)
    Q_PROPERTY(QString BuildUpCleanerTip READ BuildUpCleanerTip NOTIFY TextsChanged)
    Q_PROPERTY(QString BuildUpExposure READ BuildUpExposure NOTIFY TextsChanged)
    Q_PROPERTY(QString BuildUpStars READ BuildUpStars NOTIFY TextsChanged)
    Q_PROPERTY(QString BuildUpStarsGain READ BuildUpStarsGain NOTIFY TextsChanged)
    Q_PROPERTY(QString BuildUpStackLabel READ BuildUpStackLabel NOTIFY TextsChanged)
    Q_PROPERTY(QImage BuildUpCrop READ BuildUpCrop NOTIFY PicturesChanged)
    Q_PROPERTY(QImage BuildUpSingleCrop READ BuildUpSingleCrop NOTIFY PicturesChanged)
    Q_PROPERTY(QImage Picture READ Picture NOTIFY PicturesChanged)
    Q_PROPERTY(bool PictureShown READ PictureShown NOTIFY PicturesChanged)
    Q_PROPERTY(int BuildUpCount READ BuildUpCount NOTIFY StepsChanged)
    Q_PROPERTY(double BuildUpIndex READ BuildUpIndex WRITE SetBuildUpIndex NOTIFY StepsChanged)
    Q_PROPERTY(int BuildUpCurrent READ BuildUpCurrent NOTIFY StepsChanged)
    Q_PROPERTY(QVariantList BuildUpPoints READ BuildUpPoints NOTIFY StepsChanged)
    Q_PROPERTY(QVariantList BuildUpDrift READ BuildUpDrift NOTIFY StepsChanged)
    Q_PROPERTY(QVariantMap CropMarker READ CropMarkerMap NOTIFY MarkerChanged)
    Q_PROPERTY(bool IsRemakingCrop READ IsRemakingCrop NOTIFY TextsChanged)
    Q_PROPERTY(bool BuildUpCompare READ BuildUpCompare WRITE SetBuildUpCompare NOTIFY ControlsChanged)
    Q_PROPERTY(bool CropWipeVisible READ CropWipeVisible NOTIFY PicturesChanged)
    Q_PROPERTY(double CropWipeWidth READ CropWipeWidth WRITE SetCropWipeWidth NOTIFY ControlsChanged)
    Q_PROPERTY(double BuildUpStretchValue READ BuildUpStretchValue WRITE SetBuildUpStretchValue NOTIFY ControlsChanged)
    Q_PROPERTY(QString BuildUpStretchName READ BuildUpStretchName NOTIFY ControlsChanged)
    Q_PROPERTY(bool BuildUpShowRejected READ BuildUpShowRejected WRITE SetBuildUpShowRejected NOTIFY ControlsChanged)
    Q_PROPERTY(bool CanShowRejected READ CanShowRejected NOTIFY ControlsChanged)

public:
    struct Needs {
        AsyncRunner& Runner;
        const NightVision& Night;
        // Whether the card's stack runs, and the finished stack's picture on screen (null: none).
        std::function<bool()> IsStacking;
        std::function<QImage()> StackPicture;
    };

    // A step's numbers for checks from outside.
    struct StepFacts {
        int Added = 0;
        bool Final = false;
        double Noise = 0;
        double SingleNoise = 0;
        double IdealNoise = 0;
        int Stars = 0;
        StackResult::Region Crop{};
        bool HasPreview = false;
    };

    BuildUpPanel(Needs needs, QObject* parent = nullptr);
    ~BuildUpPanel() override;

    // A run with the build-up on starts: anything earlier is cleared, the panel opens, and the focus the engine
    // reads for every step is handed back (the middle of the stack until the user clicks).
    std::shared_ptr<BuildUpFocus> Begin();
    // The run's reports, delivered on the UI thread in order.
    void OnBuildUpStep(BuildUpStep step);
    // A frame's rejections as RejectionOverlay::Significant keeps them (sifted on the stacking thread).
    void OnRejectionStep(BuildUpRejection significant);
    void OnProgress(const StackProgress& report);
    // The run ended with a stack: the slider replays, and crops made before a moved focus are made again.
    void Finish(BuildUpRemake::Inputs inputs);
    // The run ended without a stack.
    void Abandon() { ClearBuildUp(); }

    // The user clicked the whole picture at (u, v), each 0-1 of its size.
    Q_INVOKABLE void SetBuildUpFocus(double u, double v);
    Q_INVOKABLE void CropToMiddle();
    // Closes the panel once the run has ended, putting the stack's own picture back on screen.
    Q_INVOKABLE void CloseBuildUp();
    Q_INVOKABLE void ShowStep(int index);

    bool BuildUpVisible() const { return m_visible; }
    const QString& BuildUpText() const { return m_text; }
    const QString& BuildUpPass() const { return m_pass; }
    const QString& BuildUpPassTip() const { return m_passTip; }
    const QString& BuildUpCleaner() const { return m_cleaner; }
    const QString& BuildUpCleanerTip() const { return m_cleanerTip; }
    const QString& BuildUpExposure() const { return m_exposure; }
    const QString& BuildUpStars() const { return m_stars; }
    const QString& BuildUpStarsGain() const { return m_starsGain; }
    const QString& BuildUpStackLabel() const { return m_stackLabel; }
    const QImage& BuildUpCrop() const { return m_crop; }
    const QImage& BuildUpSingleCrop() const { return m_singleCrop; }
    // What the viewer shows while the panel is open: the step's whole picture, or none (the stack picture).
    const QImage& Picture() const { return m_picture; }
    bool PictureShown() const { return m_visible && !m_picture.isNull(); }
    int BuildUpCount() const { return static_cast<int>(m_steps.size()); }
    double BuildUpIndex() const { return m_index; }
    // The replay slider: while no stack runs, shows the step numbered by the rounded value (from 1).
    void SetBuildUpIndex(double index);
    int BuildUpCurrent() const;
    QVariantList BuildUpPoints() const;
    QVariantList BuildUpDrift() const;
    QVariantMap CropMarkerMap() const;
    bool IsRemakingCrop() const { return m_remaking; }
    bool BuildUpCompare() const { return m_compare; }
    void SetBuildUpCompare(bool on);
    bool CropWipeVisible() const { return m_compare && !m_singleCrop.isNull(); }
    double CropWipeWidth() const { return m_wipeWidth; }
    void SetCropWipeWidth(double width);
    double BuildUpStretchValue() const { return m_stretch; }
    void SetBuildUpStretchValue(double value);
    QString BuildUpStretchName() const;
    bool BuildUpShowRejected() const { return m_showRejected; }
    void SetBuildUpShowRejected(bool on);
    bool CanShowRejected() const { return !m_needs.IsStacking() && m_rejectionCounts != nullptr; }
    // The stretch slider goes back to "Normal" on a double click.
    std::optional<double> DefaultOf(const QString& name) const override;

    // The steps as kept (previews of most old steps dropped), the index on screen, and the kept previews' bytes.
    const std::vector<BuildUpStep>& Steps() const { return m_steps; }
    std::vector<StepFacts> Facts() const;
    int ShownIndex() const { return m_shownIndex; }
    std::int64_t KeptPreviewBytes() const;
    // The crop marker as fractions of the stack (none while no step is shown).
    struct Marker {
        double U0 = 0;
        double V0 = 0;
        double U1 = 0;
        double V1 = 0;
    };
    const std::optional<Marker>& CropMarker() const { return m_marker; }
    // Whether a render or a re-make is still on its way: checks from outside wait for this.
    bool IsBusy() const { return m_rendering || m_remaking; }

signals:
    void VisibleChanged();
    void TextsChanged();
    void PicturesChanged();
    void StepsChanged();
    void MarkerChanged();
    void ControlsChanged();
    // A render or a re-make ended.
    void Idle();

private:
    struct Rendered;

    void ClearBuildUp();
    void SetVisible(bool on);
    void SetMarkerFrom(const StackResult::Region& rect, const BuildUpStep& step);
    void RemakeCrops();
    void Publish(const Rendered& rendered, const BuildUpStep& step);

    Needs m_needs;
    std::vector<BuildUpStep> m_steps;
    std::shared_ptr<BuildUpFocus> m_focus = std::make_shared<BuildUpFocus>(BuildUpFocus::Point{-1, -1});
    std::optional<BuildUpRemake::Inputs> m_remakeInputs;
    bool m_visible = false;
    int m_shownIndex = -1;
    double m_index = 0;
    std::uint64_t m_renderGeneration = 0;
    bool m_rendering = false;
    QString m_text;
    QString m_pass;
    QString m_passProgress;
    QString m_passRejection;
    QString m_passTip;
    QString m_cleaner;
    QString m_cleanerTip;
    QString m_exposure;
    QString m_stars;
    QString m_starsGain;
    QString m_stackLabel;
    QImage m_crop;
    QImage m_singleCrop;
    QImage m_picture;
    std::optional<Marker> m_marker;
    bool m_remaking = false;
    std::shared_ptr<std::stop_source> m_remake;
    bool m_compare = false;
    double m_wipeWidth = 0;
    double m_stretch = 0;
    bool m_showRejected = false;
    // The rejections summed over the frames checked so far; shared with the render that tints them (copied before
    // the next frame adds to them while one still reads them).
    std::shared_ptr<std::vector<int>> m_rejectionCounts;
    std::vector<std::uint8_t> m_rejectionCropMask;
    StackResult::Region m_rejectionCropRect{};
    std::optional<BuildUpRejection> m_lastRejection;
    int m_rejectionBin = 1;
};

} // namespace halvorn::app
