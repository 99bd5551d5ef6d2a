#include "window/MosaicOpener.h"

#include "window/ToolWindowPlacement.h"
#include "window/WindowIncubation.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <filesystem>
#include <utility>

namespace halvorn::app {

namespace {

constexpr auto MosaicWindowUrl = "qrc:/Veldrin/qml/mosaic/MosaicWindow.qml";

} // namespace

// The model with the services it runs on, deleted together once the window has gone.
struct MosaicOpener::MosaicParts {
    std::unique_ptr<QtServices> Services = std::make_unique<QtServices>();
    std::unique_ptr<MosaicViewModel> Model;
};

MosaicOpener::MosaicOpener(QQmlEngine& engine, std::function<MosaicServices()> services, StatusSink status,
                           ScaleSource scale, EditorSink editor, QObject* parent)
    : QObject(parent), m_engine(engine), m_services(std::move(services)), m_status(std::move(status)),
      m_scale(std::move(scale)), m_editor(std::move(editor)) {}

MosaicOpener::~MosaicOpener() {
    // A window still being built goes before the model its objects were given.
    m_incubation.reset();
    m_opening.reset();
    if (m_window != nullptr) {
        // The program is ending: the job is cancelled and the model goes with the window.
        if (m_model != nullptr)
            m_model->CancelJob();
        delete m_window;
    }
}

MosaicViewModel* MosaicOpener::Model() const {
    return m_model != nullptr ? m_model : m_opening ? m_opening->Model.get() : nullptr;
}

bool MosaicOpener::Open(std::vector<std::string> files, std::optional<MosaicRecipe> recipe) {
    if (m_window != nullptr || m_opening) {
        if (m_window != nullptr) {
            BringToolWindowToFront(*m_window);
        }
        if (recipe) {
            m_status(QString::fromUtf8(OpenText), true);
        } else if (MosaicViewModel* model = Model(); model != nullptr && !files.empty()) {
            model->AddFiles(files);
        }
        return false;
    }
    MosaicSetup setup;
    setup.ScratchFolder = std::filesystem::temp_directory_path();
    setup.StartFiles = std::move(files);
    setup.Recipe = std::move(recipe);
    setup.OpenWorkflow = m_openWorkflow;
    setup.SourceChoices = m_sourceChoices;
    return Make(std::move(setup), m_owner);
}

bool MosaicOpener::OpenFineTune(MosaicSetup setup, QQuickWindow* owner) {
    // Closing runs the window's own close handling: a fine-tune open there goes back to its step first.
    Close();
    return Make(std::move(setup), owner);
}

void MosaicOpener::Close() {
    if (m_opening) {
        // Nothing was shown yet: the half-built window and its model go.
        m_incubation.reset();
        m_opening.reset();
        emit MosaicClosed();
    }
    if (m_window != nullptr) {
        m_window->close();
        OnClosed();
    }
}

bool MosaicOpener::Make(MosaicSetup setup, QQuickWindow* owner) {
    auto parts = std::make_shared<MosaicParts>();
    parts->Model = std::make_unique<MosaicViewModel>(std::move(setup), m_services(), parts->Services->Services());
    connect(parts->Model.get(), &MosaicViewModel::RecipeSaved, this, &MosaicOpener::RecipeSaved);
    m_opening = std::move(parts);
    m_openingOwner = owner;
    WindowIncubation::WhenLoaded(m_component, m_engine, MosaicWindowUrl, *this, [this] { Build(); });
    return true;
}

void MosaicOpener::Build() {
    if (!m_opening) {
        return;
    }
    WindowIncubation::Into(
        m_incubation, *m_component,
        {{QStringLiteral("viewModel"), QVariant::fromValue(static_cast<QObject*>(m_opening->Model.get()))},
         {QStringLiteral("uiScale"), m_scale ? m_scale() : 1.0}},
        [this](QQuickWindow* window) {
            std::shared_ptr<MosaicParts> parts = std::exchange(m_opening, nullptr);
            if (window == nullptr) {
                qWarning("The mosaic window could not be made: %s", qPrintable(m_component->errorString()));
                emit MosaicClosed();
                return;
            }
            Show(*window, std::move(parts));
        });
}

void MosaicOpener::Show(QQuickWindow& window, std::shared_ptr<MosaicParts> parts) {
    m_model = parts->Model.get();
    if (m_editor) {
        connect(m_model, &MosaicViewModel::EditorRequested, this,
                [this](std::function<EditorSource()> makeSource) { m_editor(std::move(makeSource)); });
    }
    // The model goes after the window whose bindings read it.
    connect(&window, &QObject::destroyed, [parts] { parts->Model.reset(); });
    m_window = &window;
    PlaceBesideOwner(window, m_openingOwner);
    connect(&window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) {
            OnClosed();
        }
    });
    window.show();
    emit MosaicShown();
}

void MosaicOpener::OnClosed() {
    if (m_window == nullptr) {
        return;
    }
    QQuickWindow* window = m_window;
    MosaicViewModel* model = m_model;
    m_window = nullptr;
    m_model = nullptr;
    if (model != nullptr && (model->Busy() || model->SavingRecipe())) {
        // A fine-tune's hand-back (or a cancelled job) is still ending, or the recipe is being written: the window
        // and its model go once both have.
        const auto whenDone = [window, model] {
            if (!model->Busy() && !model->SavingRecipe())
                window->deleteLater();
        };
        connect(model, &MosaicViewModel::BusyChanged, window, whenDone);
        connect(model, &MosaicViewModel::RecipeSaved, window, whenDone);
        m_closed.Hold(*window);
    } else {
        m_closed.Release(*window);
    }
    emit MosaicClosed();
}

} // namespace halvorn::app
