#pragma once

#include "mosaic/MosaicOptions.h"
#include "viewmodels/workflow/steps/StepEditorModel.h"

#include <QStringList>

#include <optional>

namespace halvorn::app {

// The mosaic stitch step's editor over the stitch record of the chosen stitch step: the projection and scale as
// indices into their lists, the feather and edge crop in percent, the panels' flattening with its method (an index
// into the gradient methods), complexity and smoothing, and the blending switches. An edit builds the record from
// the values shown, each converted and held to the stitcher's range; the size limit and the panels' trims stay as
// stored. The workflow writes it into every stitch step, since the filters' mosaics must match.
class MosaicStitchStep final : public StepEditorModel {
    Q_OBJECT
    Q_PROPERTY(int MosaicProjectionIndex READ MosaicProjectionIndex WRITE SetMosaicProjectionIndex NOTIFY ValuesChanged)
    Q_PROPERTY(int MosaicScaleIndex READ MosaicScaleIndex WRITE SetMosaicScaleIndex NOTIFY ValuesChanged)
    Q_PROPERTY(double MosaicFeather READ MosaicFeather WRITE SetMosaicFeather NOTIFY ValuesChanged)
    Q_PROPERTY(double MosaicEdgeCrop READ MosaicEdgeCrop WRITE SetMosaicEdgeCrop NOTIFY ValuesChanged)
    Q_PROPERTY(bool MosaicFlattenPanels READ MosaicFlattenPanels WRITE SetMosaicFlattenPanels NOTIFY ValuesChanged)
    Q_PROPERTY(int MosaicPanelGradMethodIndex READ MosaicPanelGradMethodIndex WRITE SetMosaicPanelGradMethodIndex NOTIFY
                   ValuesChanged)
    Q_PROPERTY(
        double MosaicPanelGradDegree READ MosaicPanelGradDegree WRITE SetMosaicPanelGradDegree NOTIFY ValuesChanged)
    Q_PROPERTY(double MosaicPanelGradSmoothing READ MosaicPanelGradSmoothing WRITE SetMosaicPanelGradSmoothing NOTIFY
                   ValuesChanged)
    Q_PROPERTY(
        bool MosaicPanelGradDivide READ MosaicPanelGradDivide WRITE SetMosaicPanelGradDivide NOTIFY ValuesChanged)
    Q_PROPERTY(bool MosaicPanelGradLocal READ MosaicPanelGradLocal WRITE SetMosaicPanelGradLocal NOTIFY ValuesChanged)
    Q_PROPERTY(bool MosaicEqualize READ MosaicEqualize WRITE SetMosaicEqualize NOTIFY ValuesChanged)
    Q_PROPERTY(bool MosaicMultiBand READ MosaicMultiBand WRITE SetMosaicMultiBand NOTIFY ValuesChanged)
    Q_PROPERTY(bool MosaicEqualizeFrames READ MosaicEqualizeFrames WRITE SetMosaicEqualizeFrames NOTIFY ValuesChanged)
    Q_PROPERTY(bool MosaicPanelGradVisible READ MosaicPanelGradVisible NOTIFY ValuesChanged)
    Q_PROPERTY(bool MosaicPanelGradIsBuiltIn READ MosaicPanelGradIsBuiltIn NOTIFY ValuesChanged)
    Q_PROPERTY(bool MosaicPanelGradIsAi READ MosaicPanelGradIsAi NOTIFY ValuesChanged)
    Q_PROPERTY(bool MosaicPanelGradShowDegree READ MosaicPanelGradShowDegree NOTIFY ValuesChanged)
    Q_PROPERTY(double MosaicPanelGradDegreeMax READ MosaicPanelGradDegreeMax NOTIFY ValuesChanged)
    Q_PROPERTY(QStringList MosaicProjections READ MosaicProjections CONSTANT)
    Q_PROPERTY(QStringList MosaicScales READ MosaicScales CONSTANT)
    Q_PROPERTY(QStringList GradientMethods READ GradientMethods CONSTANT)

public:
    using StepEditorModel::StepEditorModel;

    // The chosen stitch step's record as stored.
    void Load(const MosaicOptions& options) { Take(m_options, options); }
    const MosaicOptions& Options() const { return m_options; }
    // What a double-click goes back to: the step's record as the recipe made it (none: no default).
    void SetDefaults(std::optional<MosaicOptions> defaults) { m_defaults = std::move(defaults); }
    // "MosaicFeather" and "MosaicEdgeCrop" in percent as shown, "MosaicPanelGradDegree", "MosaicPanelGradSmoothing".
    std::optional<double> DefaultOf(const QString& name) const override;

    int MosaicProjectionIndex() const { return Shown(m_options).ProjectionIndex; }
    void SetMosaicProjectionIndex(int value);
    int MosaicScaleIndex() const { return Shown(m_options).ScaleIndex; }
    void SetMosaicScaleIndex(int value);
    double MosaicFeather() const { return Shown(m_options).Feather; }
    void SetMosaicFeather(double value);
    double MosaicEdgeCrop() const { return Shown(m_options).EdgeCrop; }
    void SetMosaicEdgeCrop(double value);
    bool MosaicFlattenPanels() const { return m_options.FlattenPanelsFirst; }
    void SetMosaicFlattenPanels(bool value);
    int MosaicPanelGradMethodIndex() const { return Shown(m_options).GradMethodIndex; }
    void SetMosaicPanelGradMethodIndex(int value);
    double MosaicPanelGradDegree() const { return m_options.PanelGradientDegree; }
    void SetMosaicPanelGradDegree(double value);
    double MosaicPanelGradSmoothing() const { return m_options.PanelGradientSmoothing; }
    void SetMosaicPanelGradSmoothing(double value);
    bool MosaicPanelGradDivide() const { return m_options.PanelGradientDivide; }
    void SetMosaicPanelGradDivide(bool value);
    bool MosaicPanelGradLocal() const { return m_options.PanelGradientLocal; }
    void SetMosaicPanelGradLocal(bool value);
    bool MosaicEqualize() const { return m_options.EqualizeBackground; }
    void SetMosaicEqualize(bool value);
    bool MosaicMultiBand() const { return m_options.MultiBandBlend; }
    void SetMosaicMultiBand(bool value);
    bool MosaicEqualizeFrames() const { return m_options.EqualizePanelFrameCounts; }
    void SetMosaicEqualizeFrames(bool value);
    // The flattening's rows show while panels are flattened.
    bool MosaicPanelGradVisible() const { return m_options.FlattenPanelsFirst; }
    bool MosaicPanelGradIsBuiltIn() const { return MosaicPanelGradMethodIndex() == 0; }
    bool MosaicPanelGradIsAi() const { return MosaicPanelGradMethodIndex() == 1; }
    bool MosaicPanelGradShowDegree() const { return MosaicPanelGradMethodIndex() != 1; }
    double MosaicPanelGradDegreeMax() const { return MosaicPanelGradMethodIndex() == 2 ? 6 : 4; }

    static QStringList MosaicProjections();
    static QStringList MosaicScales();
    static QStringList GradientMethods();

private:
    // The record's values as the editor shows them: percentages, indices into its lists.
    struct ShownValues {
        int ProjectionIndex = 0;
        int ScaleIndex = 0;
        double Feather = 18;
        double EdgeCrop = 2.5;
        bool FlattenPanels = true;
        int GradMethodIndex = 0;
        double GradDegree = 2;
        double GradSmoothing = 0.3;
        bool GradDivide = false;
        bool GradLocal = false;
        bool Equalize = true;
        bool MultiBand = true;
        bool EqualizeFrames = false;
    };
    static ShownValues Shown(const MosaicOptions& options);
    // The record of shown values, converted and clamped; the size limit and trims from the held record.
    MosaicOptions Built(const ShownValues& shown) const;
    // An edit of one shown value: the record built from them all.
    template <typename Field> void EditShown(Field ShownValues::*field, Field value);

    MosaicOptions m_options;
    std::optional<MosaicOptions> m_defaults;
};

} // namespace halvorn::app
