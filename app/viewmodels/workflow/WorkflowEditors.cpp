// The settings editors of the step kinds: their values loaded from the step's record and each edit stored as a new
// record; "Set crop on picture…".
#include "viewmodels/workflow/WorkflowViewModel.h"

#include "colour/HaBlendOptions.h"
#include "colour/NarrowbandCombineOptions.h"
#include "common/NumberCulture.h"
#include "edit/CropOptions.h"
#include "edit/StarStretchOptions.h"
#include "mosaic/MosaicOptions.h"
#include "process/BlurOptions.h"
#include "process/DenoiseOptions.h"
#include "process/GradientOptions.h"
#include "process/SpccOptions.h"
#include "process/StarRemovalOptions.h"
#include "process/tools/ToolRouting.h"
#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/editor/DenoiseSettings.h"
#include "viewmodels/editor/EditorGradient.h"
#include "viewmodels/editor/SharpenSettings.h"
#include "viewmodels/mosaic/MosaicStitchSettings.h"
#include "viewmodels/workflow/steps/BlendStep.h"
#include "viewmodels/workflow/steps/ColorCalibrationStep.h"
#include "viewmodels/workflow/steps/ColourInputStep.h"
#include "viewmodels/workflow/steps/CropStep.h"
#include "viewmodels/workflow/steps/GradientStep.h"
#include "viewmodels/workflow/steps/NarrowbandTuneStep.h"
#include "viewmodels/workflow/steps/StarRemovalStep.h"
#include "viewmodels/workflow/steps/StarStretchStep.h"
#include "workflow/recipes/ColourInputOptions.h"

#include <algorithm>
#include <cmath>

namespace halvorn::app {
namespace {

// The editor a step's options choose, by the exact type of the record; empty for none.
QString KindOf(const WorkNode& node) {
    // The first entry that applies gives the kind. A colour input without RGB matches none, so its
    // step shows no editor. The names have to match those in StepEditors::All and StepEditorTypes.
    const StepOptions& options = node.Options;
    const ColourInputOptions* colour = options.As<ColourInputOptions>();
    const std::pair<bool, const char*> kinds[] = {
        {options.As<BlurOptions>() != nullptr, "Blur"},
        {options.As<StarRemovalOptions>() != nullptr, "StarRemoval"},
        {options.As<GradientOptions>() != nullptr, "Gradient"},
        {options.As<DenoiseOptions>() != nullptr, "Denoise"},
        {colour != nullptr && colour->HasRgb(), "ColourInput"},
        {options.As<SpccOptions>() != nullptr, "ColorCalibration"},
        {options.As<HaBlendOptions>() != nullptr, "Blend"},
        {options.As<NarrowbandCombineOptions>() != nullptr, "NarrowbandSmooth"},
        {options.As<StarStretchOptions>() != nullptr, "StarStretch"},
        {options.As<CropOptions>() != nullptr, "Crop"},
        {options.As<MosaicOptions>() != nullptr, "MosaicStitch"},
    };
    for (const auto& [shown, kind] : kinds) {
        if (shown) {
            return QString::fromLatin1(kind);
        }
    }
    return {};
}

// The record of that type a step was noted with as the model was built (what a double-click goes back to), or none.
template <typename Options> std::optional<Options> InitialOf(const StepOptions* initial) {
    const Options* first = initial ? initial->As<Options>() : nullptr;
    return first ? std::optional<Options>(*first) : std::nullopt;
}

} // namespace

// Each editor is made once and reused for whichever step of its kind is shown: LoadEditorValues
// fills it, and its Changed signal turns its values into a whole new record for the shown step.
// The model is their Qt parent and deletes them with itself. This has to run before the other
// methods here that reach into m_editors, since they do not test for null.
void WorkflowViewModel::MakeStepEditors() {
    m_editors.Blend = new BlendStep(this);
    m_editors.NarrowbandTune = new NarrowbandTuneStep(this);
    m_editors.StarStretch = new StarStretchStep(this);
    connect(m_editors.Blend, &StepEditorModel::Changed, this,
            [this] { StoreEdit<HaBlendOptions>(StepOptions::Of(m_editors.Blend->Options(), Culture())); });
    connect(m_editors.NarrowbandTune, &StepEditorModel::Changed, this, [this] {
        StoreEdit<NarrowbandCombineOptions>(StepOptions::Of(m_editors.NarrowbandTune->Options(), Culture()));
    });
    connect(m_editors.StarStretch, &StepEditorModel::Changed, this,
            [this] { StoreEdit<StarStretchOptions>(StepOptions::Of(m_editors.StarStretch->Options())); });
    m_editors.ColourInput = new ColourInputStep(this);
    m_editors.ColorCalibration = new ColorCalibrationStep(this);
    m_editors.StarRemoval = new StarRemovalStep(this);
    m_editors.Blur = new SharpenSettings(this);
    m_editors.Gradient = new GradientStep(this);
    m_editors.Denoise = new DenoiseSettings(this);
    m_editors.MosaicStitch = new MosaicStitchSettings([] { return true; }, this);
    // The review shows what comes after the input; matching the depth changes the stacks, not the preview.
    connect(m_editors.ColourInput, &StepEditorModel::Changed, this,
            [this] { StoreEdit<ColourInputOptions>(StepOptions::Of(m_editors.ColourInput->Options()), false); });
    connect(m_editors.ColorCalibration, &StepEditorModel::Changed, this,
            [this] { StoreEdit<SpccOptions>(StepOptions::Of(m_editors.ColorCalibration->Options())); });
    connect(m_editors.StarRemoval, &StepEditorModel::Changed, this,
            [this] { StoreEdit<StarRemovalOptions>(StepOptions::Of(m_editors.StarRemoval->Options())); });
    // A blur found from the stars has no size in the step's record.
    connect(m_editors.Blur, &SharpenSettings::Changed, this, [this] {
        BlurOptions blur = m_editors.Blur->ToOptions();
        // The counterpart is in LoadEditorValues, which shows the default size when the record
        // holds 0.
        if (blur.AutoPsf) {
            blur.PsfDiameter = 0;
        }
        StoreEdit<BlurOptions>(StepOptions::Of(blur, Culture()));
    });
    connect(m_editors.Gradient, &StepEditorModel::Changed, this,
            [this] { StoreEdit<GradientOptions>(StepOptions::Of(m_editors.Gradient->Options(), Culture())); });
    connect(m_editors.MosaicStitch, &MosaicStitchSettings::Changed, this,
            [this] { ApplyMosaicStitch(m_editors.MosaicStitch->Options()); });
    connect(m_editors.Denoise, &DenoiseSettings::Changed, this,
            [this] { StoreEdit<DenoiseOptions>(StepOptions::Of(m_editors.Denoise->ToOptions(), Culture())); });
    // The editor gets a function, not a value, because whether the shown step can be edited
    // changes while the editor lives on.
    m_editors.Crop = new CropStep([this] { return EditableNode() != nullptr; }, Culture(), this);
    connect(m_editors.Crop, &StepEditorModel::Changed, this, &WorkflowViewModel::StoreCrop);
}

void WorkflowViewModel::LoadCrop(const WorkNode& node, const CropOptions& options) {
    // The size of the picture coming in, once the step before has run.
    const Edge* in = node.InputOf("in");
    const StepView* from = in ? ViewOf(in->From) : nullptr;
    // Three cases reach the editor: no size while the step before has no outputs, 0 × 0 when it
    // has run but gave no picture at the connected port, and otherwise the picture's real size.
    std::optional<QSize> input;
    if (from && from->Outputs) {
        const auto picture = from->Outputs->find(in->Port);
        const bool found = picture != from->Outputs->end() && picture->second;
        input = found ? QSize(picture->second->Width(), picture->second->Height()) : QSize(0, 0);
    }
    m_editors.Crop->Load(options, input);
}

void WorkflowViewModel::StoreCrop() {
    WorkNode* node = EditableNode();
    // The signal may come while no step can be edited or another kind is shown; a record of
    // another type must not be replaced by a crop.
    if (!node || !node->Options.As<CropOptions>()) {
        return;
    }
    // The record is replaced as a whole and takes all its values from the crop editor, so the
    // editor must have been loaded from this step first.
    node->Options = StepOptions::Of(m_editors.Crop->Options());
    ++m_writes;
    emit NodePanelChanged();
    // At a pause the review keeps the picture it frames; the panel is reloaded when the run goes on.
    if (!m_paused) {
        Changed();
    }
}

QObject* WorkflowViewModel::CropObject() const {
    return m_editors.Crop;
}

void WorkflowViewModel::AdjustCropStep() {
    const WorkNode* node = Node();
    if (node && node->Options.As<CropOptions>()) {
        Run(node->Id, true);
    }
}

// Pairs each kind with its editor object, under the names KindOf gives. "Gradient" stands twice
// because that editor holds a second object with settings of its own. The editors must exist by
// now: the inner gradient object is reached through the outer one.
std::vector<std::pair<QString, QObject*>> WorkflowViewModel::StepEditors::All() const {
    return {{QStringLiteral("Blend"), Blend},
            {QStringLiteral("NarrowbandSmooth"), NarrowbandTune},
            {QStringLiteral("StarStretch"), StarStretch},
            {QStringLiteral("ColourInput"), ColourInput},
            {QStringLiteral("ColorCalibration"), ColorCalibration},
            {QStringLiteral("StarRemoval"), StarRemoval},
            {QStringLiteral("Blur"), Blur},
            {QStringLiteral("Gradient"), Gradient},
            {QStringLiteral("Gradient"), &Gradient->Gradient()},
            {QStringLiteral("Denoise"), Denoise},
            {QStringLiteral("Crop"), Crop},
            {QStringLiteral("MosaicStitch"), MosaicStitch}};
}

// The same pairs as StepEditors::All, in the same order, but as types, so they can be listed
// before any editor is made. An editor added to one list has to be added to the other.
std::vector<std::pair<QString, const QMetaObject*>> WorkflowViewModel::StepEditorTypes() {
    return {{QStringLiteral("Blend"), &BlendStep::staticMetaObject},
            {QStringLiteral("NarrowbandSmooth"), &NarrowbandTuneStep::staticMetaObject},
            {QStringLiteral("StarStretch"), &StarStretchStep::staticMetaObject},
            {QStringLiteral("ColourInput"), &ColourInputStep::staticMetaObject},
            {QStringLiteral("ColorCalibration"), &ColorCalibrationStep::staticMetaObject},
            {QStringLiteral("StarRemoval"), &StarRemovalStep::staticMetaObject},
            {QStringLiteral("Blur"), &SharpenSettings::staticMetaObject},
            {QStringLiteral("Gradient"), &GradientStep::staticMetaObject},
            {QStringLiteral("Gradient"), &EditorGradient::staticMetaObject},
            {QStringLiteral("Denoise"), &DenoiseSettings::staticMetaObject},
            {QStringLiteral("Crop"), &CropStep::staticMetaObject},
            {QStringLiteral("MosaicStitch"), &MosaicStitchSettings::staticMetaObject}};
}

// The editors are shared between steps, so defaults left from the step shown before would be
// offered for the next one. Denoise is not cleared here because LoadEditorValues sets its defaults
// to a definite record on each load.
void WorkflowViewModel::ForgetStepDefaults() {
    m_editors.Blend->SetDefaults(std::nullopt);
    m_editors.NarrowbandTune->SetDefaults(std::nullopt);
    m_editors.StarStretch->SetDefaults(std::nullopt);
    m_editors.Blur->SetDefaults(std::nullopt);
    m_editors.Gradient->Gradient().SetDefaults(std::nullopt);
    m_editors.MosaicStitch->SetDefaults(std::nullopt);
    m_editors.Crop->SetDefaults(std::nullopt);
}

void WorkflowViewModel::ShowStepEditor(const QString& kind, QObject* editor) {
    // Going from one step to another of the same kind keeps the same object, so nothing is
    // announced here; the new values have already been put in by Load.
    if (kind == m_stepEditorKind && editor == m_stepEditor) {
        return;
    }
    // The kind is emptied before the object is swapped and set again after it, so a listener never
    // sees the new kind with the old object. From Crop to Blur the kind reads "Crop", empty,
    // "Blur".
    if (!m_stepEditorKind.isEmpty()) {
        m_stepEditorKind.clear();
        emit StepEditorKindChanged();
    }
    if (Assign(m_stepEditor, editor)) {
        emit StepEditorChanged();
    }
    if (Assign(m_stepEditorKind, kind)) {
        emit StepEditorKindChanged();
    }
    // Comes last, so the crop editor learns that it is shown or hidden once the kind and the
    // object agree.
    m_editors.Crop->SetShown(kind == QLatin1String("Crop"));
}

// Finds the record's type, fills the matching editor and then shows it. Where an editor takes
// defaults from here, they are set before the values are loaded. A record of no listed type leaves
// the editor null, which hides the panel's editor.
void WorkflowViewModel::LoadEditorValues(const WorkNode& node) {
    const StepOptions& options = node.Options;
    const QString kind = KindOf(node);
    QObject* editor = nullptr;
    // Has to come before the branches below, since they set the defaults of the one editor that is
    // about to be shown.
    ForgetStepDefaults();
    if (const auto* blend = options.As<HaBlendOptions>()) {
        m_editors.Blend->SetDefaults(InitialOf<HaBlendOptions>(InitialOptions()));
        // Whether there is an "oiii" input is a matter of the step's connections, not of its
        // record, so it is passed along separately.
        m_editors.Blend->Load(*blend, node.HasInput("oiii"));
        editor = m_editors.Blend;
    } else if (const auto* tune = options.As<NarrowbandCombineOptions>()) {
        m_editors.NarrowbandTune->SetDefaults(InitialOf<NarrowbandCombineOptions>(InitialOptions()));
        // The step's title alone decides this flag: the text "SII" has to stay in the titles of
        // the steps that use it.
        m_editors.NarrowbandTune->Load(*tune, node.Title.find("SII") != std::string::npos);
        editor = m_editors.NarrowbandTune;
    } else if (const auto* stars = options.As<StarStretchOptions>()) {
        m_editors.StarStretch->SetDefaults(InitialOf<StarStretchOptions>(InitialOptions()));
        m_editors.StarStretch->Load(*stars);
        editor = m_editors.StarStretch;
    } else if (const auto* blur = options.As<BlurOptions>()) {
        SharpenSettings& sharpen = *m_editors.Blur;
        sharpen.SetDefaults(InitialOf<BlurOptions>(InitialOptions()));
        // Loaded through the setters while the guard holds: their edits store nothing.
        sharpen.SetBlurStars(blur->SharpenStars);
        sharpen.SetBlurNonstellar(blur->SharpenNonstellar);
        sharpen.SetBlurHalos(blur->StarHalos);
        sharpen.SetBlurAutoPsf(blur->AutoPsf);
        // A stored size of 0 belongs to a blur found from the stars. The default is shown in its
        // place, so the field holds a usable size if the automatic choice is switched off.
        sharpen.SetBlurPsf(blur->PsfDiameter > 0 ? blur->PsfDiameter : SharpenSettings::DefaultPsf);
        sharpen.SetBlurCorrectOnly(blur->CorrectOnly);
        editor = &sharpen;
    } else if (const auto* stars = options.As<StarRemovalOptions>()) {
        // Only StarXTerminator itself can unscreen; the routing is asked only when stars are kept.
        m_editors.StarRemoval->Load(*stars,
                                    stars->KeepStars && !(m_setup.Tools && ToolRouting::Route("sxt", *m_setup.Tools)));
        editor = m_editors.StarRemoval;
    } else if (const auto* gradient = options.As<GradientOptions>()) {
        const std::optional<GradientOptions> first = InitialOf<GradientOptions>(InitialOptions());
        // The pointer leads to the local copy above and is null when the step has no gradient
        // record from the start.
        m_editors.Gradient->Load(*gradient, first ? &*first : nullptr);
        editor = m_editors.Gradient;
    } else if (const auto* denoise = options.As<DenoiseOptions>()) {
        DenoiseSettings& settings = *m_editors.Denoise;
        // Full is set when there are no outside tools at all, as well as when the routing finds
        // none for "nxt".
        settings.SetFull(!(m_setup.Tools && ToolRouting::Route("nxt", *m_setup.Tools)));
        // Without a first record the present one serves as the default, so going back to the
        // defaults changes nothing for such a step.
        settings.SetDefaults(InitialOf<DenoiseOptions>(InitialOptions()).value_or(*denoise));
        settings.Load(*denoise);
        editor = &settings;
    } else if (const auto* colour = options.As<ColourInputOptions>()) {
        m_editors.ColourInput->Load(*colour);
        editor = m_editors.ColourInput;
    } else if (const auto* spcc = options.As<SpccOptions>()) {
        m_editors.ColorCalibration->Load(*spcc);
        editor = m_editors.ColorCalibration;
    } else if (const auto* crop = options.As<CropOptions>()) {
        m_editors.Crop->SetDefaults(InitialOf<CropOptions>(InitialOptions()));
        // Goes through LoadCrop because the editor also needs the size of the incoming picture,
        // which is found through the node's input.
        LoadCrop(node, *crop);
        editor = m_editors.Crop;
    } else if (const auto* mosaic = options.As<MosaicOptions>()) {
        m_editors.MosaicStitch->SetDefaults(InitialOf<MosaicOptions>(InitialOptions()));
        m_editors.MosaicStitch->Load(*mosaic);
        editor = m_editors.MosaicStitch;
    }
    // The kind decides, not the branch taken: a colour input without RGB has been loaded above,
    // yet its kind is empty and no editor is shown.
    ShowStepEditor(kind, kind.isEmpty() ? nullptr : editor);
}

} // namespace halvorn::app
