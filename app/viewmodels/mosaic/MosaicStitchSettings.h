#pragma once

#include "mosaic/MosaicOptions.h"
#include "viewmodels/common/IDefaultValues.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace halvorn::app {

class EditorGradient;

// How a mosaic is stitched, as the mosaic window and the workflow's stitch steps edit it, over the stitcher's
// options record: the projection and output scale as indices into their lists, the feather and edge crop in
// percent, the panels' flattening with its gradient values in the editor's gradient model (`PanelGradient`), the
// blending switches, the matched frame counts and the largest side. A value is settled as it is set: converted into
// the record, held to the stitcher's range and read back from it (the feather a whole percent, the edge crop to a
// tenth, the complexity a whole number within the method's highest), so what is shown is what is stitched. The
// panel trims are carried as loaded. Every edit raises ValuesChanged and then Changed; a loaded record raises only
// ValuesChanged. UI thread only.
class MosaicStitchSettings final : public QObject, public IDefaultValues {
    Q_OBJECT
    Q_PROPERTY(QStringList ProjectionChoices READ ProjectionChoices CONSTANT)
    Q_PROPERTY(QStringList ScaleChoices READ ScaleChoices CONSTANT)
    Q_PROPERTY(int ProjectionIndex READ ProjectionIndex WRITE SetProjectionIndex NOTIFY ValuesChanged)
    Q_PROPERTY(int ScaleIndex READ ScaleIndex WRITE SetScaleIndex NOTIFY ValuesChanged)
    Q_PROPERTY(double FeatherPercent READ FeatherPercent WRITE SetFeatherPercent NOTIFY ValuesChanged)
    Q_PROPERTY(double EdgeCropPercent READ EdgeCropPercent WRITE SetEdgeCropPercent NOTIFY ValuesChanged)
    Q_PROPERTY(bool FlattenPanelsFirst READ FlattenPanelsFirst WRITE SetFlattenPanelsFirst NOTIFY ValuesChanged)
    Q_PROPERTY(bool PanelGradientSettingsVisible READ FlattenPanelsFirst NOTIFY ValuesChanged)
    Q_PROPERTY(QObject* PanelGradient READ PanelGradientObject CONSTANT)
    Q_PROPERTY(bool EqualizeBackground READ EqualizeBackground WRITE SetEqualizeBackground NOTIFY ValuesChanged)
    Q_PROPERTY(bool MultiBandBlend READ MultiBandBlend WRITE SetMultiBandBlend NOTIFY ValuesChanged)
    Q_PROPERTY(bool EqualizePanelFrameCounts READ EqualizePanelFrameCounts WRITE SetEqualizePanelFrameCounts NOTIFY
                   ValuesChanged)
    Q_PROPERTY(int MaxDimension READ MaxDimension WRITE SetMaxDimension NOTIFY ValuesChanged)

public:
    // The largest side the mosaic window asks for unless a recipe says otherwise.
    static constexpr int DefaultMaxDimension = 10000;

    // Starts at the stitcher's defaults with the window's largest side; double-clicks go back to those values.
    // `findGraXpert` says whether GraXpert's methods can run where the mosaic is stitched.
    explicit MosaicStitchSettings(std::function<bool()> findGraXpert, QObject* parent = nullptr);

    // A stored record (a recipe's, a workflow step's), settled as if each value had been set.
    void Load(const MosaicOptions& options);
    const MosaicOptions& Options() const { return m_options; }
    // What a double-click goes back to: a workflow step's record as the recipe made it, or none (no default).
    void SetDefaults(std::optional<MosaicOptions> defaults);
    // "FeatherPercent" and "EdgeCropPercent" as shown; the gradient's sliders ask `PanelGradient`.
    std::optional<double> DefaultOf(const QString& name) const override;

    static QStringList ProjectionChoices();
    static QStringList ScaleChoices();

    int ProjectionIndex() const;
    void SetProjectionIndex(int index);
    int ScaleIndex() const;
    void SetScaleIndex(int index);
    double FeatherPercent() const;
    void SetFeatherPercent(double value);
    double EdgeCropPercent() const;
    void SetEdgeCropPercent(double value);
    bool FlattenPanelsFirst() const { return m_options.FlattenPanelsFirst; }
    void SetFlattenPanelsFirst(bool value);
    // The panels' gradient method, complexity, smoothing, divide and local choice.
    EditorGradient& PanelGradient() const { return *m_gradient; }
    QObject* PanelGradientObject() const;
    bool EqualizeBackground() const { return m_options.EqualizeBackground; }
    void SetEqualizeBackground(bool value);
    bool MultiBandBlend() const { return m_options.MultiBandBlend; }
    void SetMultiBandBlend(bool value);
    bool EqualizePanelFrameCounts() const { return m_options.EqualizePanelFrameCounts; }
    void SetEqualizePanelFrameCounts(bool value);
    int MaxDimension() const { return m_options.MaxOutputDimension; }
    void SetMaxDimension(int value);

signals:
    void ValuesChanged();
    // The user changed a value: the record is to be taken.
    void Changed();

private:
    // Settles a record: each value held to the stitcher's range (one that is no number takes its default).
    static MosaicOptions Settled(MosaicOptions options);
    // Takes an edited record when it differs from the held one.
    void Edit(const MosaicOptions& edited);
    // An edit of one field of the held record.
    template <typename Field> void EditField(Field MosaicOptions::*field, Field value);
    // Shows the record's gradient values in the gradient model, storing nothing.
    void ShowGradient();
    // The gradient model's values, settled into the record.
    void TakeGradient();

    MosaicOptions m_options;
    std::optional<MosaicOptions> m_defaults;
    EditorGradient* m_gradient;
    bool m_showing = false;
};

} // namespace halvorn::app
