#include "viewmodels/editor/EditorViewModel.h"

#include "process/tools/GraXpertLocator.h"
#include "services/ProgramTools.h"
#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/common/SettingsSaver.h"

#include <exception>
#include <future>
#include <new>
#include <string>
#include <utility>

namespace halvorn::app {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::shared_ptr<EditLayer> LayerOf(LinearPicture picture, bool stars) {
    return std::make_shared<EditLayer>(std::move(picture.Planes), picture.Width, picture.Height,
                                       EditorViewModel::PreviewSize, stars);
}

// The pipeline over a picture layer with the source's fit settings.
std::shared_ptr<EditPipeline> PipelineOver(std::shared_ptr<EditLayer> layer, bool fitFull, double noise,
                                           double noisePeak) {
    auto pipeline = std::make_shared<EditPipeline>(std::move(layer));
    pipeline->SetFitFullResolution(fitFull);
    pipeline->SetSkyNoiseReference(noise, noisePeak);
    return pipeline;
}

// What the model has set on a pipeline besides its layers, carried from the stand-in's to the full one's.
void CarrySettings(const EditPipeline& from, EditPipeline& to) {
    to.SetLook(from.Look());
    to.SetStarsLook(from.StarsLook());
    to.SetFixedSkyFit(from.FixedSkyFit());
    to.SetHideStars(from.HideStars());
    to.SetHideSky(from.HideSky());
    to.SetNeutralizeSky(from.NeutralizeSky());
    to.SetFitFullResolution(from.FitFullResolution());
}

constexpr auto OpeningFullText = "Opening the full picture\u2026";

// Puts next in the pipeline's place, with the looks and switches set on it so far; the steps that held its picture
// layer hold next's.
void Replace(std::shared_ptr<EditPipeline>& pipeline, std::shared_ptr<EditPipeline> next,
             std::vector<EditState>& steps) {
    const std::shared_ptr<EditLayer> before = pipeline->Layer();
    CarrySettings(*pipeline, *next);
    pipeline = std::move(next);
    const std::shared_ptr<EditLayer> picture = pipeline->Layer();
    for (EditState& step : steps) {
        if (step.Picture == before) {
            step.Picture = picture;
        }
    }
}

// The stand-in binned from a stack's read planes, which renders as the balanced full layer's preview does.
std::shared_ptr<EditPipeline> StandInOf(const StackRead& read, bool fitFull, double noise, double noisePeak) {
    BalancedPreview preview = EditorPlanes::PreviewOf(read, EditorViewModel::PreviewSize);
    return PipelineOver(std::make_shared<EditLayer>(EditLayer::AtPreviewSize(std::move(preview.Planes), preview.Width,
                                                                             preview.Height, preview.Peak, false)),
                        fitFull, noise, noisePeak);
}

// The full pipeline over a stack's read planes, balanced.
std::shared_ptr<EditPipeline> FullOf(StackRead read, bool fitFull, double noise, double noisePeak) {
    return PipelineOver(LayerOf(LinearPictureOf(EditorPlanes::Balanced(std::move(read))), false), fitFull, noise,
                        noisePeak);
}

// A stack read as its header said it would be.
StackRead ReadAsShaped(const StackToRead& stack) {
    StackRead read = stack.Read();
    if (EditorPlanes::ShapeOf(read) != stack.Shape) {
        throw std::runtime_error("The stack's pixels are not what its header describes.");
    }
    return read;
}

} // namespace

EditorOpening EditorOpening::Prepare(EditorSource source) {
    if (source.Unbalanced) {
        source.Picture = LinearPictureOf(EditorPlanes::Balanced(std::move(*std::exchange(source.Unbalanced, {}))));
    }
    auto pipeline = PipelineOver(LayerOf(std::move(source.Picture), false), source.FitFullResolution,
                                 source.SkyNoiseReference, source.SkyNoiseReferencePeak);
    source.Picture = {};
    // A project's layers were evened out before they were saved: doing it again would shift them.
    const bool pictureCorrected = source.Project && source.Project->PictureCorrected;
    const bool starsCorrected = source.Project && source.Project->StarsCorrected;
    if (pictureCorrected) {
        pipeline->Layer()->ClaimCorrection();
    }
    if (source.Stars) {
        pipeline->SetStars(LayerOf(std::move(*source.Stars), true));
        source.Stars = LinearPicture{};
        if (starsCorrected) {
            pipeline->Stars()->ClaimCorrection();
        }
    }
    return EditorOpening{.Source = std::move(source), .Pipeline = std::move(pipeline), .MakeFull = {}};
}

EditorOpening EditorOpening::PrepareAtPreviewSizeFirst(EditorSource source) {
    constexpr int PreviewSize = EditorViewModel::PreviewSize;
    const bool whole = source.Project.has_value() || source.Stars.has_value();
    const bool fitFull = source.FitFullResolution;
    const double noise = source.SkyNoiseReference;
    const double noisePeak = source.SkyNoiseReferencePeak;
    if (std::optional<StackToRead> stack = std::exchange(source.ToRead, {})) {
        const StackShape shape = stack->Shape;
        if (whole || EditLayer::PreviewBin(shape.Width, PreviewSize) == 1) {
            source.Unbalanced = std::make_shared<StackRead>(ReadAsShaped(*stack));
        } else {
            // The model and its window are made while the stack is read; its stand-in, once binned, takes the
            // place of a placeholder of its shape that is never drawn.
            auto placeholder = PipelineOver(
                std::make_shared<EditLayer>(EditLayer::AtPreviewSize(
                    EditLayer::PlaneList(static_cast<std::size_t>(shape.Planes), std::vector<float>(1, 0.0f)), 1, 1,
                    1.0, false)),
                fitFull, noise, noisePeak);
            return EditorOpening{
                .Source = std::move(source),
                .Pipeline = std::move(placeholder),
                .MakeFull =
                    [stack = std::move(*stack), fitFull, noise, noisePeak](const StandInSink& standIn) {
                        StackRead read = ReadAsShaped(stack);
                        standIn(StandInOf(read, fitFull, noise, noisePeak));
                        return FullOf(std::move(read), fitFull, noise, noisePeak);
                    },
                .FullWidth = shape.Width,
                .FullHeight = shape.Height,
                .ReadsFirst = true};
        }
    }
    if (!whole && source.Unbalanced && EditLayer::PreviewBin(source.Unbalanced->Width, PreviewSize) > 1) {
        // The stand-in is binned from the read planes; the full ones are balanced on the pool afterwards.
        std::shared_ptr<StackRead> read = std::exchange(source.Unbalanced, {});
        auto standIn = StandInOf(*read, fitFull, noise, noisePeak);
        const int width = read->Width;
        const int height = read->Height;
        return EditorOpening{
            .Source = std::move(source),
            .Pipeline = std::move(standIn),
            .MakeFull = [read, fitFull, noise,
                         noisePeak](const StandInSink&) { return FullOf(std::move(*read), fitFull, noise, noisePeak); },
            .FullWidth = width,
            .FullHeight = height};
    }
    EditorOpening opening = Prepare(std::move(source));
    const std::shared_ptr<EditLayer> layer = opening.Pipeline->Layer();
    if (whole || layer->Bin() == 1) {
        return opening;
    }
    auto standIn = PipelineOver(std::make_shared<EditLayer>(layer->AtPreviewSize()), fitFull, noise, noisePeak);
    opening.FullWidth = layer->Width();
    opening.FullHeight = layer->Height();
    opening.MakeFull = [full = std::exchange(opening.Pipeline, std::move(standIn))](const StandInSink&) {
        return full;
    };
    return opening;
}

EditorViewModel::EditorViewModel(EditorOpening opening, EditorServices services, QObject* parent)
    : QObject(parent), m_source(std::move(opening.Source)), m_pipeline(std::move(opening.Pipeline)),
      m_services(std::move(services)), m_looks{LayerLook::Default(LayerKind::Sky),
                                               LayerLook::Default(LayerKind::Stars)},
      m_baseLooks(m_looks), m_created(QDateTime::currentDateTime()), m_viewTimer(m_services.Services.Timers.Make()) {
    // The layers and the pipeline were made before (Prepare); the full picture's, when the pipeline holds a
    // stand-in, is made on the pool once the stand-in's render was asked for.
    std::function<std::shared_ptr<EditPipeline>(const EditorOpening::StandInSink&)> makeFull =
        std::move(opening.MakeFull);
    m_readingFirst = opening.ReadsFirst;
    connect(m_inspector, &EditorSidebar::IsFrameTabChanged, this, &EditorViewModel::ShowLayerBarChanged);
    if (m_source.InitialLook) {
        m_looks[0] = m_baseLooks[0] = *m_source.InitialLook;
    }
    if (m_source.InitialStarsLook) {
        m_looks[1] = m_baseLooks[1] = *m_source.InitialStarsLook;
    }
    m_imageWidth = makeFull ? opening.FullWidth : m_pipeline->Layer()->Width();
    m_imageHeight = makeFull ? opening.FullHeight : m_pipeline->Layer()->Height();
    CropBox box([this] { return PictureLayer()->FindAutoCropBounds(); });
    box.SetPictureSize(m_imageWidth, m_imageHeight);
    m_canvasTools = new EditorCanvasTools(*m_view, m_services.Saver, m_services.Culture, std::move(box), this);
    connect(m_canvasTools, &EditorCanvasTools::PickingBackgroundChanged, this,
            &EditorViewModel::PickingBackgroundTurned);
    connect(m_canvasTools, &EditorCanvasTools::StampActiveChanged, this, &EditorViewModel::StampTurned);
    m_denoise->SetIsColour(IsColour());
    // The colour calibration's sensor is the camera's when the header names one it knows.
    m_colour->SetSensorIndex(EditorColour::SensorIndexOf(m_source.Camera));
    m_toolSettings = std::make_unique<EditorToolSettings>(*m_denoise, *m_sharpen, m_services.Saver,
                                                          m_services.Services.Timers);
    if (m_pipeline->Stars()) {
        m_hasStars = true;
        m_starsFrom = Q(m_source.StarsLabel);
    }
    OpenProject();
    m_outsideTools->SetHasStars(m_hasStars);
    m_saving->SetHasStars(m_hasStars);
    if (m_services.Tools) {
        // A program or a choice set in the settings since the tools were made holds from this editor on.
        TakeProgramSettings(*m_services.Tools, m_services.Saver.Settings());
    }
    m_outsideTools->FindAsync(m_services.Services);
    m_gradient = new EditorGradient(
        [tools = m_outsideTools->Tools()] { return GraXpert::Find(*tools).has_value(); }, this);
    m_gradient->Load(m_toolSettings->Gradient());
    connect(m_gradient, &EditorGradient::Changed, this, [this] { m_toolSettings->SetGradient(m_gradient->Values()); });
    // The gradient's advice is made once the first preview is drawn, so that it does not hold that back.
    m_assessingGradient = true;
    m_frame = new EditorFrame(
        m_services.Services, m_services.Saver, m_services.Night,
        EditorFrame::Editor{.PictureSize = [this] { return QSize(m_imageWidth, m_imageHeight); },
                            .SetStatus = [this](const QString& text, bool isError) { SetStatus(text, isError); }},
        this);
    m_skyNotes = new EditorSkyNotes(
        m_services.Services, m_services.Night,
        EditorSkyNotes::Editor{.Picture = [this] { return PictureLayer(); },
                               .OpeningSize = QSize(m_imageWidth, m_imageHeight),
                               .Plate = m_source.Plate,
                               .Solver = m_services.Solver,
                               .Changed = [this] { m_frame->NotesChanged(); }},
        this);
    m_frame->SetNotes(m_skyNotes);
    connect(m_view, &EditorView::ComparingOriginalChanged, this, &EditorViewModel::RenderBeforeWhenComparing);
    m_frame->InitFrame(Title());
    // A logo remembered from the last picture is drawn from the start, as every saved copy will carry it.
    m_frame->Redraw();
    LoadLook();
    PushLooks();
    AddPastSteps();
    AppendOpeningStep();
    m_view->SetCanCompare(OpeningHasThisSize());
    RestoreProjectFrame();
    StartRecovery();
    // The stand-in's render comes first: it is what the window shows soonest (a stack still being read renders
    // once its stand-in is in).
    RequestRender();
    if (makeFull) {
        // Edits that change pixels wait, as they do for any run; looks set meanwhile carry over.
        SetBusy(true);
        SetStatus(QString::fromUtf8(OpeningFullText), false);
        ReadyFullPictureAsync(std::move(makeFull));
    }
}

EditorViewModel::~EditorViewModel() {
    // A clean close: the recovery project goes with the editor.
    if (m_recovery) {
        m_recovery->Close();
    }
    m_stop.request_stop();
    if (m_runCancellation) {
        m_runCancellation->request_stop();
    }
    // The pixels are let go on the pool: freeing a few hundred megabytes holds whichever thread does it. Work still
    // running holds its own references; the steps' scratch files stay with the history's spill.
    auto pixels = std::make_shared<std::vector<std::shared_ptr<const void>>>();
    pixels->push_back(std::move(m_pipeline));
    pixels->push_back(std::make_shared<std::shared_future<std::shared_ptr<EditPipeline>>>(std::move(m_fullMade)));
    for (EditState& step : m_steps) {
        pixels->push_back(std::move(step.Picture));
        pixels->push_back(std::move(step.Stars));
    }
    for (std::shared_ptr<EditLayer>& copy : m_stampCopies) {
        pixels->push_back(std::move(copy));
    }
    pixels->push_back(std::move(m_strokeLayer));
    pixels->push_back(std::move(m_preparedCopy));
    m_services.Services.Pool.RunShort([pixels = std::move(pixels)]() mutable { pixels.reset(); });
}

void EditorViewModel::Open(std::function<EditorSource()> makeSource, EditorServices services,
                           std::function<void(std::unique_ptr<EditorViewModel>)> opened,
                           std::function<void(const std::string&)> failed) {
    UiDispatcher& dispatcher = services.Services.Dispatcher;
    services.Services.Pool.RunShort([makeSource = std::move(makeSource), services, opened = std::move(opened),
                                     failed = std::move(failed), &dispatcher]() mutable {
        // The prepared layers are shared so that the posted call, which must be copyable, can take them.
        std::shared_ptr<EditorOpening> opening;
        std::string message;
        try {
            opening = std::make_shared<EditorOpening>(EditorOpening::PrepareAtPreviewSizeFirst(makeSource()));
        } catch (const std::invalid_argument& error) {
            message = error.what();
        } catch (const std::runtime_error& error) {
            message = error.what();
        } catch (const std::bad_alloc&) {
            message = "There is not enough memory to open the picture.";
        }
        dispatcher.Post([opening, message, services, opened = std::move(opened), failed = std::move(failed)] {
            if (!opening) {
                failed(message);
                return;
            }
            opened(std::make_unique<EditorViewModel>(std::move(*opening), services));
        });
    });
}

void EditorViewModel::Open(EditorSource source, EditorServices services,
                           std::function<void(std::unique_ptr<EditorViewModel>)> opened,
                           std::function<void(const std::string&)> failed) {
    auto held = std::make_shared<EditorSource>(std::move(source));
    Open([held] { return std::move(*held); }, std::move(services), std::move(opened), std::move(failed));
}

std::shared_ptr<EditLayer> EditorViewModel::PictureLayer() const {
    if (m_fullMade.valid()) {
        // Asked for before the full picture is in (a crop's clean area, the sky's notes): it is waited for.
        if (const std::shared_ptr<EditPipeline>& full = m_fullMade.get()) {
            return full->Layer();
        }
    }
    return m_pipeline->Layer();
}

void EditorViewModel::ReadyFullPictureAsync(
    std::function<std::shared_ptr<EditPipeline>(const EditorOpening::StandInSink&)> make) {
    auto made = std::make_shared<std::promise<std::shared_ptr<EditPipeline>>>();
    m_fullMade = made->get_future().share();
    UiDispatcher& dispatcher = m_services.Services.Dispatcher;
    const std::weak_ptr<Alive> alive = m_alive;
    m_services.Services.Pool.RunShort([this, alive, &dispatcher, make = std::move(make), made, standIn = m_pipeline,
                                       showStandIn =
                                           m_readingFirst ? StandInHandOver() : EditorOpening::StandInSink()] {
        std::shared_ptr<EditPipeline> full;
        std::string failure;
        const EditorOpening::StandInSink handOver = [&showStandIn, standIn](std::shared_ptr<EditPipeline> binned) {
            // What the model set on the placeholder so far; what it sets later is carried when it is taken.
            CarrySettings(*standIn, *binned);
            showStandIn(std::move(binned));
        };
        try {
            full = make(handOver);
        } catch (const std::bad_alloc&) {
            failure = "There is not enough memory for it.";
        } catch (const std::exception& error) {
            failure = error.what();
        }
        made->set_value(full);
        if (full) {
            CarrySettings(*standIn, *full);
            try {
                // The sky colour is evened out and the fits made here, not in the first render after the hand-over.
                full->RenderPreview();
            } catch (...) {
                // The render after the hand-over meets the same fault and says so.
            }
        }
        dispatcher.Post([this, alive, failure] {
            if (alive.expired()) {
                return;
            }
            m_fullReady = true;
            m_fullFailure = failure;
            if (m_readingFirst) {
                // Nothing was read to show: the editor has nothing to act on and says why.
                m_readingFirst = false;
                m_failedToRead = true;
                m_fullMade = {};
                const QString message = QString::fromStdString(failure);
                SetStatus(message, true);
                emit ReadFailed(message);
                return;
            }
            if (m_firstPreviewShown) {
                TakeFullPicture();
            }
        });
    });
}

void EditorViewModel::FirstPreviewShown() {
    m_firstPreviewShown = true;
    if (m_readingFirst || m_failedToRead) {
        // No preview of the picture was shown (the window went first): the full picture is taken once it is in,
        // and a stack that could not be read has nothing to assess.
        return;
    }
    if (OpeningFullPicture() && m_fullReady) {
        TakeFullPicture();
    }
    AssessGradientAsync();
}

void EditorViewModel::TakeFullPicture() {
    std::shared_ptr<EditPipeline> full = m_fullMade.get();
    if (!full) {
        if (std::exchange(m_failedFullPicture, true)) {
            return;
        }
        // Nothing may act on the stand-in: the editor stays busy with its picture shown and says why.
        const QString message = QStringLiteral("Could not open the full picture: ") +
                                QString::fromStdString(m_fullFailure) +
                                QStringLiteral(" Close the editor to open it again.");
        SetStatus(message, true);
        emit FullPictureFailed(message);
        return;
    }
    m_fullMade = {};
    // The looks and switches set while the stand-in was shown hold for the full picture.
    Replace(m_pipeline, std::move(full), m_steps);
    SetStatus(QString(), false);
    SetBusy(false);
    RequestRender();
    RefreshCompare();
    if (std::exchange(m_assessWhenFull, false)) {
        AssessGradientAsync();
    }
}

void EditorViewModel::TakeStandIn(std::shared_ptr<EditPipeline> standIn) {
    Replace(m_pipeline, std::move(standIn), m_steps);
    m_readingFirst = false;
}

QString EditorViewModel::Title() const {
    return Q(m_source.Title);
}

QString EditorViewModel::Detail() const {
    return Q(m_source.Detail);
}

QString EditorViewModel::FileStem() const {
    return Q(m_source.FileStem);
}

QString EditorViewModel::Kind() const {
    return Q(m_source.Kind);
}

void EditorViewModel::Announce(std::span<const Announcement> announcements) {
    for (const Announcement announcement : announcements) {
        (this->*announcement)();
    }
}

std::span<const EditorViewModel::Announcement> EditorViewModel::ActiveLayerAnnounces() {
    static constexpr Announcement list[] = {
        &EditorViewModel::StarsActiveChanged,
        &EditorViewModel::ActiveLayerSectionLabelChanged,
    };
    return list;
}

std::span<const EditorViewModel::Announcement> EditorViewModel::HasStarsAnnounces() {
    static constexpr Announcement list[] = {
        &EditorViewModel::ActiveLayerSectionLabelChanged,
        &EditorViewModel::ShowLayerBarChanged,
    };
    return list;
}

std::span<const EditorViewModel::Announcement> EditorViewModel::SetLayersAnnounces() {
    static constexpr Announcement list[] = {
        &EditorViewModel::StarsActiveChanged,
        &EditorViewModel::IsMergedLayerChanged,
        &EditorViewModel::IsColourChanged,
    };
    return list;
}

void EditorViewModel::SetActiveLayer(int layer) {
    if (!Assign(m_activeLayer, layer)) {
        return;
    }
    emit ActiveLayerChanged();
    Announce(ActiveLayerAnnounces());
    RefreshLookLayer();
}

void EditorViewModel::SetHasStars(bool hasStars) {
    if (!Assign(m_hasStars, hasStars)) {
        return;
    }
    emit HasStarsChanged();
    m_outsideTools->SetHasStars(hasStars);
    m_saving->SetHasStars(hasStars);
    Announce(HasStarsAnnounces());
    RefreshLookLayer();
}

void EditorViewModel::SetShowStars(bool show) {
    if (!Assign(m_showStars, show)) {
        return;
    }
    emit ShowStarsChanged();
    m_pipeline->SetHideStars(!show);
    RequestRender();
    RefreshCompare();
}

void EditorViewModel::SetStarsFrom(const QString& from) {
    if (Assign(m_starsFrom, from)) {
        emit StarsFromChanged();
    }
}

std::shared_ptr<EditLayer> EditorViewModel::ActiveLayerData() const {
    return StarsActive() ? m_pipeline->Stars() : m_pipeline->Layer();
}

bool EditorViewModel::IsMergedLayer() const {
    return !m_hasStars && m_looks[0].IsPreStretched;
}

bool EditorViewModel::IsColour() const {
    return m_pipeline->Channels() == 3;
}

QString EditorViewModel::LayerName() const {
    return StarsActive() ? QStringLiteral("Stars") : QStringLiteral("Picture");
}

QString EditorViewModel::ActiveLayerSectionLabel() const {
    if (StarsActive()) {
        return QStringLiteral("STARS LAYER");
    }
    return m_hasStars ? QStringLiteral("PICTURE (STARLESS)") : QStringLiteral("PICTURE");
}

void EditorViewModel::SetStatus(const QString& text, bool isError) {
    if (Assign(m_status, text)) {
        emit StatusChanged();
    }
    if (Assign(m_statusIsError, isError)) {
        emit StatusIsErrorChanged();
    }
}

void EditorViewModel::SetLayers(std::shared_ptr<EditLayer> picture, std::shared_ptr<EditLayer> stars,
                                bool starsFromThis, const QString& starsFrom) {
    const bool withStars = stars != nullptr;
    const bool resized = picture->Width() != m_imageWidth || picture->Height() != m_imageHeight;
    m_pipeline->Set(picture, std::move(stars));
    m_denoise->SetIsColour(IsColour());
    if (Assign(m_imageWidth, picture->Width())) {
        emit ImageWidthChanged();
    }
    if (Assign(m_imageHeight, picture->Height())) {
        emit ImageHeightChanged();
    }
    if (resized) {
        // The detail render shows pixels of the old picture. The frame preview follows with its tool.
        m_view->DropCrop();
        m_canvasTools->PictureResized(m_imageWidth, m_imageHeight);
        m_skyNotes->PictureResized();
        m_frame->Redraw();
    }
    if (Assign(m_starsFromThis, starsFromThis)) {
        emit StarsFromThisChanged();
    }
    SetStarsFrom(starsFrom);
    SetHasStars(withStars);
    if (!withStars) {
        SetActiveLayer(0);
    }
    Announce(SetLayersAnnounces());
    PushLooks();
    LoadLook();
    RequestRender();
    RefreshCompare();
}

void EditorViewModel::SelectLayer(int layer) {
    SetActiveLayer(layer == 1 && m_hasStars ? 1 : 0);
    LoadLook();
}

} // namespace halvorn::app
