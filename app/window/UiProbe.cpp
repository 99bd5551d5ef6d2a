/*
 * Answers scripts that ask about the running windows, and measures how smoothly the UI thread runs
 * meanwhile. A poll timer finds a request file, passes its commands on to the editor and the
 * dialogs, builds one JSON answer from the live item tree and the view models, and hands the text
 * to a writer thread. A second, faster timer and the windows' frame signals fill lists of lateness
 * and frame intervals, which the answer sums up and a reset empties. Timers, slots and item
 * reading share those lists without a lock because they run on the UI thread; the writer gets only
 * its own copies of path and text.
 */
#include "window/UiProbe.h"

#include "stores/AtomicFile.h"
#include "viewmodels/buildup/BuildUpPanel.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/editor/EditorFileSource.h"
#include "viewmodels/editor/EditorSnapshot.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/owner/PropertyLookup.h"
#include "viewmodels/stack/ComparePanel.h"
#include "window/DialogProbe.h"
#include "window/EditorOpener.h"
#include "window/LaterParts.h"
#include "window/MosaicOpener.h"
#include "window/WorkflowOpener.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <stdexcept>
#include <system_error>

namespace halvorn::app {

namespace {

using Json = nlohmann::ordered_json;

// An empty list gives 0, so a period without samples reads the same as one without lateness.
double Largest(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The value below which the share of the values lies (nearest rank).
double Percentile(std::vector<double> values, double share) {
    // Without this, size() - 1 would wrap around to a huge unsigned number and the rank would lie
    // far outside the list.
    if (values.empty()) {
        return 0;
    }
    // Adding 0.5 before the cast rounds to the nearest index. With 5 values and a share of 0.95 it
    // is 0.95 * 4 + 0.5 = 4.3, so index 4, the largest; with 101 values and 0.99 it is 99.5, so
    // index 99, the second largest.
    const auto rank = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    // Puts only the wanted rank in its place, which is cheaper than a full sort. It reorders the
    // list, so the parameter is taken by value and the caller's samples keep their order.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(rank), values.end());
    return values[rank];
}

// JSON text must be UTF-8: nlohmann's dump throws on a string that is not. Text that comes from a
// QString goes through here for that reason.
std::string Utf8(const QString& text) {
    return text.toStdString();
}

// The marker as hvvm prints it, so that checks from outside read both the same way.
Json CropMarkerJson(const std::optional<BuildUpPanel::Marker>& marker) {
    // A missing marker becomes JSON null, so the key stays in the answer and a script can tell "no
    // marker" from a marker at zero.
    if (!marker) {
        return nullptr;
    }
    return {{"U0", marker->U0}, {"V0", marker->V0}, {"U1", marker->U1}, {"V1", marker->V1}};
}

// A braced list whose entries are all pairs starting with a string becomes a JSON object; the same
// braces around plain numbers become an array, which the point lists below rely on.
Json RectJson(const QRectF& rect) {
    return {{"x", rect.x()}, {"y", rect.y()}, {"width", rect.width()}, {"height", rect.height()}};
}

// The item's property of that name (QML's declared ones too), read through its meta-object: a QQmlProperty for
// each of some twenty names on every named item made each answer stall the UI thread it measures.
std::optional<QMetaProperty> PropertyOf(const QObject& object, const char* name) {
    const QMetaObject* meta = object.metaObject();
    const int index = meta->indexOfProperty(name);
    // A negative index means the class declares no such property. Returning nothing keeps that
    // apart from a property that exists and holds an empty value.
    if (index < 0) {
        return std::nullopt;
    }
    return meta->property(index);
}

// What sliders, progress bars, combo boxes, the editor's canvas and its curve control show beyond their text:
// numbers as numbers, rectangles and the crop box's corners in window coordinates (the canvas's visible part in
// picture pixels).
void AddExtras(const QQuickItem& item, Json& entry) {
    // Names such as "value" are common, and different controls give them different types, so the
    // type is checked before reading and anything but a double or an int is left out. Integers are
    // written as doubles too: a currentIndex of 2 appears as 2.0.
    for (const char* name : {"value", "from", "to", "currentIndex", "zoom", "cursorShape"}) {
        const auto property = PropertyOf(item, name);
        if (property && (property->metaType().id() == QMetaType::Double || property->metaType().id() == QMetaType::Int)) {
            entry[name] = property->read(&item).toDouble();
        }
    }
    for (const char* name : {"indeterminate", "fitMode", "dimmed", "stampActive", "panHeld"}) {
        const auto property = PropertyOf(item, name);
        if (property && property->metaType().id() == QMetaType::Bool) {
            entry[name] = property->read(&item).toBool();
        }
    }
    // Left unmapped, unlike the rectangles that follow: it is already in picture pixels, and
    // mapping it to the scene would mix two coordinate systems.
    const auto visible = PropertyOf(item, "visibleRect");
    if (visible && visible->metaType().id() == QMetaType::QRectF) {
        entry["visibleRect"] = RectJson(visible->read(&item).toRectF());
    }
    // These are given in the item's own coordinates. An item at x 300 in the window with a
    // pictureRect starting at x 10 is reported at 310, if nothing scales or rotates it.
    for (const char* name : {"pictureRect", "plotRect", "frameRect"}) {
        const auto property = PropertyOf(item, name);
        if (property && property->metaType().id() == QMetaType::QRectF) {
            entry[name] = RectJson(item.mapRectToScene(property->read(&item).toRectF()));
        }
    }
    // The corners are mapped one by one and not as a rectangle, so a turned crop box keeps its
    // angle; mapping a rectangle would give only the upright box around it.
    const auto corners = PropertyOf(item, "cropCorners");
    if (corners && corners->metaType().id() == QMetaType::QVariantList) {
        Json points = Json::array();
        for (const QVariant& corner : corners->read(&item).toList()) {
            const QPointF point = item.mapToScene(corner.toPointF());
            points.push_back({point.x(), point.y()});
        }
        entry["cropCorners"] = std::move(points);
    }
    // A picture says whether it has loaded (QQuickImageBase::Ready is 1).
    if (item.inherits("QQuickImageBase")) {
        entry["ready"] = item.property("status").toInt() == 1;
    }
    // The curve's points are written in the curve's own values, not in window coordinates;
    // plotRect tells where in the window the plot lies.
    if (item.inherits("halvorn::app::CurveEditorItem")) {
        Json points = Json::array();
        for (const QVariant& point : item.property("curve").toList()) {
            points.push_back({point.toPointF().x(), point.toPointF().y()});
        }
        entry["points"] = std::move(points);
    }
}

// A button of a dialog's button box, which Qt leaves unnamed.
bool IsDialogButton(const QQuickItem& item) {
    if (!item.inherits("QQuickAbstractButton")) {
        return false;
    }
    // The button need not be a direct child of the box, so the search climbs through the visual
    // parents until it meets the box or runs out of items.
    for (const QQuickItem* up = item.parentItem(); up != nullptr; up = up->parentItem()) {
        if (up->inherits("QQuickDialogButtonBox")) {
            return true;
        }
    }
    return false;
}

// The window's named dialogs (pickers), which are no items: whether each is open, its title and its folder.
void AddDialogs(const QQuickWindow& window, Json& items) {
    // findChildren searches the whole tree of QObject children, at any depth. The visual tree that
    // AddItems walks would miss these dialogs, since they are no items.
    for (const QObject* dialog : window.findChildren<QObject*>()) {
        if (!DialogProbe::IsFileDialog(*dialog) || dialog->objectName().isEmpty()) {
            continue;
        }
        // A local folder is written as a plain path and any other one as its URL, because
        // toLocalFile gives an empty string for a URL that is not a file.
        const QUrl folder = dialog->property("currentFolder").toUrl();
        items.push_back({{"window", Utf8(window.title())},
                         {"name", Utf8(dialog->objectName())},
                         {"type", dialog->metaObject()->className()},
                         {"visible", dialog->property("visible").toBool()},
                         {"title", Utf8(dialog->property("title").toString())},
                         {"path", Utf8(folder.isLocalFile() ? folder.toLocalFile() : folder.toString())}});
    }
}

// Walks the visual tree depth first, a parent before its children. Hidden items are listed as
// well, with "visible" false, so a script can tell a hidden control from one that was never built.
void AddItems(const QQuickItem& item, const QString& window, Json& items) {
    if (!item.objectName().isEmpty() || IsDialogButton(item)) {
        // Scene coordinates are the window's, so a script adds the window's own x and y to reach
        // the screen: a window at x 100 with an item at x 20 puts the item at 120. For a rotated
        // item this is the upright box around it.
        const QRectF box = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
        Json entry{{"window", Utf8(window)},
                   {"name", item.objectName().isEmpty() ? std::string("DialogButton") : Utf8(item.objectName())},
                   {"type", item.metaObject()->className()},
                   {"visible", item.isVisible()},
                   {"enabled", item.isEnabled()},
                   {"x", box.x()},
                   {"y", box.y()},
                   {"width", box.width()},
                   {"height", box.height()}};
        AddExtras(item, entry);
        entry["focused"] = item.hasActiveFocus();
        if (const auto currentText = PropertyOf(item, "currentText")) {
            entry["currentText"] = Utf8(currentText->read(&item).toString());
        }
        // The same name can hold different types on different items, so the value decides: a bool
        // stays a JSON true or false, anything else is written as text.
        for (const char* name : {"text", "checked", "path"}) {
            if (const auto property = PropertyOf(item, name)) {
                const QVariant value = property->read(&item);
                if (value.typeId() == QMetaType::Bool) {
                    entry[name] = value.toBool();
                } else {
                    entry[name] = Utf8(value.toString());
                }
            }
        }
        items.push_back(std::move(entry));
    }
    // The children are visited even when the item itself was not listed, because named controls
    // often sit inside unnamed layout items.
    for (const QQuickItem* child : item.childItems()) {
        AddItems(*child, window, items);
    }
}

// The open workflow window's run, as scripts follow it; null without the window.
Json WorkflowJson(const WorkflowViewModel* model) {
    // Callers pass a null pointer when nothing is open, so "workflow" is always present in the
    // answer, as null or as an object.
    if (model == nullptr) {
        return nullptr;
    }
    return Json{{"Title", Utf8(model->Title())},
                {"SelectedNodeId", Utf8(model->SelectedNodeIdText())},
                {"Status", Utf8(model->Status())},
                {"StatusIsError", model->StatusIsError()},
                {"Busy", model->Busy()},
                {"Paused", model->Paused()},
                {"Progress", model->Progress()},
                {"RunningStep", Utf8(model->RunningStep())},
                {"ResultReady", model->ResultReady()}};
}

// The open mosaic stitcher's state as hvvm's mosaic state gives its scalars; null without the window.
Json MosaicJson(const MosaicViewModel* model) {
    if (model == nullptr) {
        return nullptr;
    }
    return Json{{"Mode", Utf8(model->Mode())},
                {"Status", Utf8(model->Status())},
                {"StatusIsError", model->StatusIsError()},
                {"Busy", model->Busy()},
                {"Progress", model->Progress()},
                {"ProgressKnown", model->ProgressKnown()},
                {"PanelCount", model->PanelCount()},
                {"LayoutSummary", Utf8(model->LayoutSummary())},
                {"HasResult", model->HasResult()},
                {"PreviewWidth", model->PreviewWidth()},
                {"PreviewHeight", model->PreviewHeight()},
                {"ViewingLayout", model->ViewingLayout()},
                {"CanStitch", model->CanStitch()},
                {"CanSave", model->CanSave()},
                {"CanEdit", model->CanEdit()},
                {"CanOpenWorkflow", model->CanOpenWorkflow()},
                {"SelectedPanelIndex", model->SelectedPanelIndex()},
                {"ShowPanelOutline", model->ShowPanelOutline()},
                {"RecipeId", model->RecipeId() ? Json(*model->RecipeId()) : Json(nullptr)}};
}

} // namespace

// The file path and the view model are all the probe needs to answer; the editor, workflow and
// mosaic openers are optional and checked for null wherever they are used. The view model is held
// by reference and must outlive the probe.
UiProbe::UiProbe(std::filesystem::path file, MainViewModel& viewModel, QObject* parent)
    : QObject(parent), m_file(std::move(file)), m_viewModel(viewModel) {
    // The clock must run before anything reads it. m_since stays 0 until the first reset, so
    // "seconds" counts from here until then.
    m_clock.start();
    // A single thread makes the pool run the writes in the order they were started, so an older
    // answer cannot replace a newer one.
    m_writer.setMaxThreadCount(1);
    connect(&m_poll, &QTimer::timeout, this, &UiProbe::Poll);
    m_poll.start(PollMs);
    // A coarse timer may fire off its interval by design, and that slack would be counted as
    // lateness of the UI thread.
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &UiProbe::OnTick);
    m_tick.start(TickMs);
    // Gives the first tick a starting point; measured from 0 it would also count the time the
    // constructor took.
    m_lastTick = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
}

// To be called once per window: a second call would connect the signal again, count its frames
// twice and halve the intervals. Since the slot runs when the UI thread gets to it, a blocked UI
// thread stretches an interval even if the render thread went on drawing.
void UiProbe::Watch(QQuickWindow& window) {
    m_main = &window;
    // Swapped on the render thread; counted when the UI thread hears of it.
    connect(&window, &QQuickWindow::frameSwapped, this, &UiProbe::OnFrame, Qt::QueuedConnection);
}

// The opener is kept by pointer and asked anew for its window and controller each time, since
// these come and go as the editor opens and closes. The opener itself has to stay alive while the
// probe uses it.
void UiProbe::WatchEditor(const EditorOpener& editor) {
    m_editor = &editor;
    connect(&editor, &EditorOpener::EditorShown, this, [this] {
        // Cleared at each showing, so the time in the answer belongs to the latest opening and not
        // to an earlier one.
        m_editorFirstFrameEpochMs.reset();
        if (QQuickWindow* window = m_editor->Window()) {
            connect(window, &QQuickWindow::frameSwapped, this, &UiProbe::OnEditorFrame, Qt::QueuedConnection);
        }
    });
}

void UiProbe::WatchWorkflow(const WorkflowOpener& workflow) { m_workflow = &workflow; }

void UiProbe::WatchMosaic(const MosaicOpener& mosaic) { m_mosaic = &mosaic; }

// Frames drawn before a picture is shown are passed over, so the recorded time is when the user
// could first see the picture and not an empty window. Once set, it stays until the editor is
// shown again.
void UiProbe::OnEditorFrame() {
    const EditorWindowController* controller = m_editor != nullptr ? m_editor->Controller() : nullptr;
    if (!m_editorFirstFrameEpochMs && controller != nullptr && !controller->Model()->View()->ShownPreview().isNull()) {
        m_editorFirstFrameEpochMs = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
    }
}

// Uses two clocks: the wall clock for the first frame, which a script can compare with the moment
// it started the program, and the probe's own elapsed timer for intervals, which need only
// differences.
void UiProbe::OnFrame() {
    const double now = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
    if (!m_firstFrameEpochMs) {
        m_firstFrameEpochMs = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
    }
    // The first frame after the start or a reset has no predecessor and gives no interval, so n
    // frames leave n - 1 values.
    if (m_lastFrame) {
        m_frameIntervals.push_back(now - *m_lastFrame);
    }
    m_lastFrame = now;
}

void UiProbe::OnTick() {
    const double now = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
    // Lateness is the time since the last tick beyond the interval: ticks at 1000 ms and 1025 ms
    // give 25 - 10 = 15 ms. A tick that comes early counts as 0, not as a negative value. Qt does
    // not queue up missed timeouts, so a long block shows as one large value.
    const double late = std::max(0.0, now - m_lastTick - TickMs);
    m_lastTick = now;
    if (m_watchdog) {
        m_watchdog->Beat();
    }
    // One tick can go into several lists: while a scan runs with the editor open, the same
    // lateness counts for the whole, for the scan and for the editor. The lists grow with the
    // ticks until a reset empties them.
    m_stalls.push_back(late);
    if (m_viewModel.Scan()->IsRunning()) {
        m_scanStalls.push_back(late);
    }
    if (m_viewModel.Stack()->IsStacking()) {
        m_stackStalls.push_back(late);
    }
    if (m_editor != nullptr && m_editor->Window() != nullptr) {
        m_editorStalls.push_back(late);
    }
    if (m_workflow != nullptr && m_workflow->Window() != nullptr) {
        m_workflowStalls.push_back(late);
    }
    if (m_mosaic != nullptr && m_mosaic->Window() != nullptr) {
        m_mosaicStalls.push_back(late);
    }
}

// Starts a new measuring period. The first-frame times are kept, since they belong to an opening
// and not to a period.
void UiProbe::Reset() {
    m_since = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
    // Without this the first interval of the new period would reach back to a frame of the old
    // one.
    m_lastFrame.reset();
    m_frameIntervals.clear();
    m_stalls.clear();
    m_scanStalls.clear();
    m_stackStalls.clear();
    m_editorStalls.clear();
    m_workflowStalls.clear();
    m_mosaicStalls.clear();
    if (m_watchdog) {
        m_watchdog->Clear();
    }
}

void UiProbe::Poll() {
    std::filesystem::path request = m_file;
    request += ".request";
    std::error_code error;
    // The error code overload reports a failed check as "not there" instead of throwing inside a
    // timer slot. A request that has to wait stays on disk and is looked at again at the next
    // poll.
    if (!std::filesystem::exists(request, error) || (m_main && m_main->isExposed() && !LaterParts::AllMade(*m_main))) {
        return;
    }
    std::ifstream in(request);
    const std::string asked((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the removal, because some systems refuse to delete a file that is still open.
    // The removal comes before the work, so a script that sees the request gone knows only that it
    // was taken, not that the answer is written.
    in.close();
    std::filesystem::remove(request, error);
    // The commands run before the answer is built, so that the answer already shows what they
    // changed at once.
    RequestEditors(asked);
    DialogProbe::Answer(asked);
    std::string answer;
    try {
        answer = Answer(Asked::From(asked));
    } catch (const std::invalid_argument& refused) {
        answer = Json{{"error", refused.what()}}.dump(1);
    }
    // Looks only at the start of the request and builds the watchdog once. It comes after the
    // answer, so the first "watch" request reports no stalls; they appear from the next one on.
    if (asked.starts_with("watch") && !m_watchdog) {
        m_watchdog.emplace(TickMs);
    }
    // Done after the answer was built: that answer still carries the numbers of the period that
    // ends here, and the next one starts from zero.
    if (asked.find("reset") != std::string::npos) {
        Reset();
        m_viewModel.ScanRuns().ResetCounters();
    }
    // Written by a thread of its own, in the order asked: a synced write of a large answer would stall the UI thread.
    m_writer.start([file = m_file, answer = std::move(answer)] {
        try {
            AtomicFile::Write(file, answer);
        } catch (const std::system_error& failure) {
            qWarning("The UI probe could not write its answer: %s", failure.what());
        }
    });
}

void UiProbe::RequestEditors(const std::string& asked) {
    std::istringstream lines(asked);
    std::string line;
    while (std::getline(lines, line)) {
        if (line == "close-editor") {
            // As the editor's own close button asks it: an editor with unsaved work asks first.
            if (QQuickWindow* editor = m_editor != nullptr ? m_editor->Window() : nullptr) {
                editor->close();
            }
            continue;
        }
        if (!line.starts_with("edit\t")) {
            continue;
        }
        // The five characters cut off are "edit" and the tab. "edit", tab, "a.fits", tab, "s.csv"
        // gives the picture "a.fits" and the stars "s.csv"; further fields are ignored. Splitting
        // at tabs only keeps paths with spaces whole.
        std::vector<std::string> fields;
        std::istringstream parts(line.substr(5));
        for (std::string field; std::getline(parts, field, '\t');) {
            fields.push_back(field);
        }
        if (fields.empty() || fields[0].empty()) {
            continue;
        }
        EditorFiles files{.Picture = fields[0]};
        if (fields.size() > 1 && !fields[1].empty()) {
            files.Stars = fields[1];
        }
        // The signal carries a function and not a loaded picture: the files are read when the
        // receiver calls it. It captures the names by value because the local variable is gone
        // after this pass of the loop.
        emit m_viewModel.EditorRequested([files] { return EditorSourceFromFiles(files); });
    }
}

UiProbe::Asked UiProbe::Asked::From(const std::string& request) {
    Asked asked;
    // These words count anywhere in the request, while names are taken only from lines whose first
    // word is "get". "get FrameCount Status" with "rows" on the next line gives Rows true and the
    // two names in that order.
    asked.Rows = request.find("rows") != std::string::npos;
    asked.Counters = request.find("counters") != std::string::npos;
    std::istringstream lines(request);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word != "get") {
            continue;
        }
        while (words >> word) {
            asked.Properties.push_back(word);
        }
    }
    return asked;
}

std::string UiProbe::Answer(bool withRows) const {
    return Answer(Asked{.Rows = withRows, .Counters = false, .Properties = {}});
}

std::string UiProbe::Answer(const Asked& asked) const {
    const bool withRows = asked.Rows;
    Json windows = Json::array();
    Json items = Json::array();
    // Must run on the UI thread, since it walks live items and view models. Windows that are not
    // Qt Quick ones are listed too, but have no items to add.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->property("standingBy").toBool()) {
            // A window built ahead of its opening is no window of the user's yet.
            continue;
        }
        windows.push_back({{"title", Utf8(window->title())},
                           {"x", window->x()},
                           {"y", window->y()},
                           {"width", window->width()},
                           {"height", window->height()},
                           {"visible", window->isVisible()},
                           {"active", window->isActive()}});
        if (const auto* quick = qobject_cast<QQuickWindow*>(window)) {
            AddItems(*quick->contentItem(), window->title(), items);
            AddDialogs(*quick, items);
        }
    }
    const FrameRow* selected = m_viewModel.Frames()->SelectedRow();
    Json vm{{"FolderPath", Utf8(m_viewModel.Scan()->FolderPath())},
            {"IsRunning", m_viewModel.Scan()->IsRunning()},
            {"Progress", m_viewModel.Scan()->Progress()},
            {"Status", Utf8(m_viewModel.StatusBar()->Status())},
            {"IsError", m_viewModel.StatusBar()->IsError()},
            {"FrameCount", m_viewModel.Frames()->FrameCount()},
            {"GoodCount", m_viewModel.Frames()->GoodCount()},
            {"BadCount", m_viewModel.Frames()->BadCount()},
            {"SelectedPath", selected != nullptr ? Utf8(selected->FullPath()) : std::string()}};
    const PublishViewModel& account = *m_viewModel.Publish();
    vm["AccountCardOpen"] = account.AccountCardOpen();
    vm["AccountStatus"] = Utf8(account.AccountStatus());
    vm["IsSignedIn"] = account.IsSignedIn();
    const StackPanel& stack = *m_viewModel.Stack();
    vm["IsStacking"] = stack.IsStacking();
    vm["StackVisible"] = stack.StackVisible();
    vm["StackProgress"] = stack.StackProgressValue();
    vm["StackPhase"] = Utf8(stack.StackPhase());
    vm["StackProblem"] = Utf8(stack.StackProblem());
    vm["StackShown"] = m_viewModel.ShownStack()->StackShown();
    vm["StarDbMissing"] = m_viewModel.StarDatabase()->StarDbMissing();
    vm["IsStarDbBusy"] = m_viewModel.StarDatabase()->IsStarDbBusy();
    vm["HasSkyData"] = m_viewModel.Sky()->HasSkyData();
    vm["ShowSky"] = m_viewModel.Sky()->ShowSky();
    vm["ShownStackTitle"] = Utf8(m_viewModel.ShownStack()->ShownStackTitle());
    vm["ShownStackSet"] = m_viewModel.ShownStack()->ShownStackSet();
    vm["MasterHint"] = Utf8(m_viewModel.Masters()->MasterHint());
    Json notUsed = Json::array();
    for (const QString& line : m_viewModel.ShownStack()->StackNotUsed()) {
        notUsed.push_back(Utf8(line));
    }
    vm["StackNotUsed"] = std::move(notUsed);
    // Without the panel these keys are left out altogether, and the same goes for the build-up
    // below; ShownColour and LastStack are written as null instead.
    if (const ComparePanel* compare = m_viewModel.Compare()) {
        vm["StackBlinking"] = compare->StackBlinking();
        vm["StackSplitVisible"] = compare->StackSplitVisible();
        vm["StackSplitPosition"] = compare->StackSplitPosition();
        vm["StackDiffShown"] = compare->StackDiffShown();
    }
    if (const BuildUpPanel* buildUp = stack.BuildUp()) {
        vm["BuildUpVisible"] = buildUp->BuildUpVisible();
        vm["BuildUpCount"] = buildUp->BuildUpCount();
        vm["BuildUpIndex"] = buildUp->BuildUpIndex();
        vm["CropMarker"] = CropMarkerJson(buildUp->CropMarker());
    }
    const ColourPanel& colour = *m_viewModel.Colour();
    vm["AnnotateBusy"] = m_viewModel.Annotate()->Busy();
    vm["AnnotateSolved"] = m_viewModel.Annotate()->Solved();
    vm["ColourRunning"] = colour.ColourRunning();
    if (const ColourPicture* shown = colour.ShownColour()) {
        vm["ShownColour"] = {{"Palette", Palettes::Name(shown->Palette)}, {"Target", shown->Target},
                             {"Caption", shown->Caption},                 {"Frames", shown->Frames},
                             {"Width", shown->Image.Width},               {"Height", shown->Image.Height},
                             {"AllFrames", shown->AllFrames}};
    } else {
        vm["ShownColour"] = nullptr;
    }
    if (const auto& last = stack.LastStack()) {
        vm["LastStack"] = {{"Path", last->Path},         {"Key", last->Key},
                           {"Kept", last->Kept},         {"Caption", Utf8(last->Caption)},
                           {"Frames", last->Frames},     {"ReferenceIndex", last->ReferenceIndex},
                           {"UsedFrames", last->UsedFrames}, {"Seconds", last->Seconds}};
    } else {
        vm["LastStack"] = nullptr;
    }
    if (withRows) {
        Json rows = Json::array();
        for (const FrameRow* row : m_viewModel.Frames()->ShownRows().Items()) {
            rows.push_back({{"Path", Utf8(row->FullPath())},
                            {"ListName", Utf8(row->ListName())},
                            {"Verdict", Utf8(row->VerdictText())},
                            {"VerdictMark", Utf8(row->VerdictMark())},
                            {"Reasons", Utf8(row->Reasons())},
                            {"IsManual", row->IsManual()}});
        }
        vm["Rows"] = std::move(rows);
    }
    // Merged after the fixed entries, so a requested name that is already there replaces its value
    // in place and does not appear twice.
    Json properties = PropertiesJson(m_viewModel, asked.Properties);
    for (auto entry = properties.begin(); entry != properties.end(); ++entry) {
        vm[entry.key()] = std::move(entry.value());
    }
    if (asked.Counters) {
        vm["counters"] = CountersJson(m_viewModel);
    }
    const double now = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
    // The frame count is the intervals plus the one frame that opened the period: three frames
    // leave two intervals, and 2 + 1 = 3. Before any frame both parts are 0.
    Json timing{{"firstFrameEpochMs", m_firstFrameEpochMs ? Json(*m_firstFrameEpochMs) : Json(nullptr)},
                {"seconds", (now - m_since) / 1000},
                {"frames", m_frameIntervals.size() + (m_lastFrame ? 1 : 0)},
                {"maxFrameIntervalMs", Largest(m_frameIntervals)},
                {"p95FrameIntervalMs", Percentile(m_frameIntervals, 0.95)},
                {"maxStallMs", Largest(m_stalls)},
                {"p99StallMs", Percentile(m_stalls, 0.99)},
                {"scanMaxStallMs", Largest(m_scanStalls)},
                {"stackMaxStallMs", Largest(m_stackStalls)},
                {"editorFirstFrameMs", m_editorFirstFrameEpochMs ? Json(*m_editorFirstFrameEpochMs) : Json(nullptr)},
                {"editorMaxStallMs", Largest(m_editorStalls)},
                {"workflowMaxStallMs", Largest(m_workflowStalls)},
                {"mosaicMaxStallMs", Largest(m_mosaicStalls)}};
    Json stalls = Json::array();
    // Without a watchdog the loop runs over an empty list, so "stalls" is an empty array and not
    // null.
    for (const UiWatchdog::Stall& stall : m_watchdog ? m_watchdog->Stalls() : std::vector<UiWatchdog::Stall>()) {
        stalls.push_back({{"atMs", stall.AtMs},
                          {"durationMs", stall.DurationMs},
                          {"samples", stall.Samples},
                          {"code", stall.Code},
                          {"top", stall.Top},
                          {"stack", stall.Stack}});
    }
    const EditorWindowController* editor = m_editor != nullptr ? m_editor->Controller() : nullptr;
    // The editor's snapshot passes through text to become this file's ordered JSON type. The
    // mosaic's model is asked for only while its window exists, which makes "mosaic" null once the
    // window has gone.
    return Json{{"windows", std::move(windows)},
                {"items", std::move(items)},
                {"dialogs", DialogProbe::List()},
                {"vm", std::move(vm)},
                {"editor", editor != nullptr ? Json::parse(EditorSnapshot(*editor->Model()).dump()) : Json(nullptr)},
                {"workflow", WorkflowJson(m_workflow != nullptr ? m_workflow->Model() : nullptr)},
                {"mosaic", MosaicJson(m_mosaic != nullptr && m_mosaic->Window() != nullptr ? m_mosaic->Model() : nullptr)},
                {"timing", std::move(timing)},
                {"stalls", std::move(stalls)}}
        .dump(1);
}

} // namespace halvorn::app
