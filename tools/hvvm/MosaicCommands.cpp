/*
 * Drives the mosaic window's view model from the command line and answers with JSON. RunMosaic
 * picks the subcommand: open builds a MosaicSession and stores it in the Session, and the others
 * act on the model held there. Many branches only start something on the model and then fall
 * through to one shared wait and state dump, so the answer describes a model at rest; branches
 * with an answer of their own return early. OptionNames and OptionHolder tie set, reset and the
 * state dump to the same names. Close destroys the model but keeps the MosaicSession, so code must
 * test both before using the model.
 */
#include "Commands.h"
#include "EditorSession.h"

#include "pictures/FitsWriter.h"
#include "stores/MosaicRecipes.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/mosaic/MosaicLayoutPainter.h"
#include "viewmodels/editor/EditorGradient.h"
#include "viewmodels/mosaic/MosaicViewModel.h"
#include "viewmodels/owner/MainViewModel.h"

#include <QImage>
#include <QPainter>
#include <QMetaProperty>
#include <QVariant>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn::hvvm {

// The run's one mosaic window model, once "mosaic open" made it.
struct MosaicSession {
    // The model's own pool and long runs: closing the window waits for its work alone.
    std::unique_ptr<app::QtServices> Services = std::make_unique<app::QtServices>();
    // Declared after Services on purpose: members are destroyed in reverse order, so the model
    // goes before the services it was built with.
    std::unique_ptr<app::MosaicViewModel> Model;
    // Filled by the callback that Open hands to the model; "workflow" reads both fields to tell
    // whether the model asked for a workflow window and with which names.
    std::vector<std::string> WorkflowNames;
    bool WorkflowAsked = false;
};

namespace {

// Thrown as the error text when a subcommand is unknown or its arguments have the wrong shape, so
// "plan extra" ends here too. A new branch in RunMosaic needs its form added by hand.
constexpr std::string_view Usage =
    "usage: hvvm mosaic open [--files F...] [--recipe ID] | state | add F... | remove N | clear | set NAME VALUE | "
    "targets [--search TEXT] [--select ID...] [--select-all] [--add] [--refresh] | reset NAME | plan | stitch [--cancel-at F] | select N | select --point X Y | view X Y W H ZOOM | preview --png OUT [--crop-png OUT] | editor-source "
    "[--fits OUT] | open-editor | save "
    "PATH [--type NAME] | workflow | "
    "apply | canvas [--size W H] [--png OUT] | close";

// The option controls and the selected panel's trims "set" and "reset" may change, by their property names.
constexpr std::string_view OptionNames[] = {"ProjectionIndex",
                                            "ScaleIndex",
                                            "FeatherPercent",
                                            "EdgeCropPercent",
                                            "FlattenPanelsFirst",
                                            "PanelGradientMethodIndex",
                                            "PanelGradientDegree",
                                            "PanelGradientSmoothing",
                                            "PanelGradientDivide",
                                            "PanelGradientLocal",
                                            "EqualizeBackground",
                                            "MultiBandBlend",
                                            "EqualizePanelFrameCounts",
                                            "MaxDimension",
                                            "PanelBrightness",
                                            "PanelContrast",
                                            "PanelBackground",
                                            "PanelTiltY",
                                            "PanelTiltX",
                                            "PanelRedCyan",
                                            "PanelBlueYellow",
                                            "PanelSaturation"};

// The JSON and the exceptions here hold UTF-8 std::string, while the model hands out QString.
std::string Str(const QString& text) {
    return text.toStdString();
}

// The model is tested as well as the session object, because close leaves the latter behind with
// an empty Model. The reference is valid until the next close.
app::MosaicViewModel& ModelOf(Session& session) {
    if (!session.Mosaic || !session.Mosaic->Model) {
        throw std::invalid_argument("hvvm mosaic: no mosaic window is open (mosaic open first).");
    }
    return *session.Mosaic->Model;
}

// Every flag has to be down at once. A crop that is waiting counts as work, since between the
// request and its rendering no other flag need be up, and a state read then would show the old
// crop. A false answer from WaitUntil is reported as the time limit having passed.
void WaitIdle(Session& session, app::MosaicViewModel& model) {
    const auto idle = [&] {
        return !model.Busy() && !model.RealtimeRendering() && !model.CropWaiting() && !model.CropRendering() &&
               !model.SavingRecipe();
    };
    if (!session.WaitUntil(idle, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm mosaic: the job did not end within 30 minutes.");
    }
}

// A width of zero or less stands for no picture, and `missing` completes the error: "hvvm mosaic
// preview: no stitched picture yet."
void SavePreview(const PreviewImage& picture, const std::string& path, const char* missing) {
    if (picture.Width <= 0)
        throw std::invalid_argument(std::string("hvvm mosaic preview: ") + missing + ".");
    // QImage only wraps the pixels here and does not copy them, so the picture must outlive it.
    // The stride is given because the rows are packed at four bytes a pixel: a width of 300 makes
    // rows of 1200 bytes.
    const QImage image(picture.Pixels.data(), picture.Width, picture.Height, picture.Width * 4, QImage::Format_ARGB32);
    SavePng(image, path);
}

// Where an option lives: the gradient names ("PanelGradientDegree") on the stitch options' gradient model
// ("GradientDegree"), the trims ("PanelBrightness") on the window's model, every other one on its stitch options.
std::pair<const QObject*, std::string> OptionHolder(const app::MosaicViewModel& model, std::string_view name) {
    // This prefix is tested before "Panel", which it also starts with; the other way round
    // "PanelGradientDegree" would be looked up on the window's model. The pair is a borrowed
    // object and the property's name on it. Unknown names get a holder as well, so refusing them
    // is left to IsOption.
    constexpr std::string_view Gradient = "PanelGradient";
    if (name.starts_with(Gradient))
        return {&model.StitchOptions().PanelGradient(), "Gradient" + std::string(name.substr(Gradient.size()))};
    if (name.starts_with("Panel"))
        return {&model, std::string(name)};
    return {&model.StitchOptions(), std::string(name)};
}

// Reads an option through Qt's property system, so a new name in OptionNames needs no code here as
// long as its holder has the property.
Json OptionJson(const app::MosaicViewModel& model, std::string_view name) {
    const auto [holder, property] = OptionHolder(model, name);
    const QVariant value = holder->property(property.c_str());
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::Int)
        return value.toInt();
    return value.toDouble();
}

// Joins two views of the same panels by position: Panels() gives the items and PanelRows() the
// texts shown for them. Both must have the same order and length, or a panel would get another
// one's size and badge.
Json PanelsJson(const app::MosaicViewModel& model) {
    Json panels = Json::array();
    const QVariantList rows = model.PanelRows();
    for (std::size_t i = 0; i < model.Panels().size(); ++i) {
        const app::MosaicPanelItem& item = model.Panels()[i];
        const QVariantMap row = rows.at(static_cast<int>(i)).toMap();
        const MosaicPanel& panel = *item.Panel;
        // Ends up as a list of [x, y] pairs in footprint order, and as an empty list for a panel
        // without a footprint.
        Json corners = Json::array();
        for (const PixelPoint& point : panel.Footprint)
            corners.push_back(Json::array({point.X, point.Y}));
        // Number counts from 1, as remove and select expect it: the panel at index 2 prints as 3,
        // and "remove 3" takes it out. Numbers after a removed panel move down, so they should be
        // read again from the new state. SourceId and TargetName are null when the item has none.
        panels.push_back(
            Json{{"Number", static_cast<int>(i) + 1},
                 {"Title", item.Title()},
                 {"FileName", item.FileName()},
                 {"SizeText", Str(row.value("SizeText").toString())},
                 {"SolveBadge", Str(row.value("SolveBadge").toString())},
                 {"NoiseNote", item.NoiseNote},
                 {"DistanceNote", item.DistanceNote},
                 {"SourceId", item.SourceId ? Json(*item.SourceId) : Json(nullptr)},
                 {"TargetName", item.TargetName ? Json(*item.TargetName) : Json(nullptr)},
                 {"Pending", item.PendingSource.has_value()},
                 {"Path", panel.Path},
                 {"Corners", corners},
                 {"CanvasBounds", Json::array({panel.BoundsX0, panel.BoundsY0, panel.BoundsX1, panel.BoundsY1})},
                 {"HasManualTrim", panel.HasManualTrim()}});
    }
    return panels;
}

// Needs a live model, which callers ensure through ModelOf or by having just built it. It only
// reads, so it gives a consistent picture only once WaitIdle has returned.
Json StateJson(const MosaicSession& mosaic) {
    const app::MosaicViewModel& model = *mosaic.Model;
    Json layout = nullptr;
    // Layout stays null in the JSON while the model holds no planned layout, so a reader can tell
    // that apart from a layout of size zero.
    if (const auto& planned = model.Layout()) {
        // The plan holds angles in radians. The scale goes on from degrees to arcseconds by 3600,
        // so 0.00001 radians a pixel prints as about 2.06.
        constexpr double Degrees = 180.0 / 3.14159265358979323846;
        layout = Json{{"Width", planned->Width},
                      {"Height", planned->Height},
                      {"CenterRaDeg", planned->CenterRa * Degrees},
                      {"CenterDecDeg", planned->CenterDec * Degrees},
                      {"PixelScaleArcsec", planned->Scale * Degrees * 3600},
                      {"FovWidthDeg", planned->FovWidthDeg()},
                      {"FovHeightDeg", planned->FovHeightDeg()}};
    }
    Json state{{"Mode", Str(model.Mode())},
               {"Status", Str(model.Status())},
               {"StatusIsError", model.StatusIsError()},
               {"Busy", model.Busy()},
               {"Progress", model.Progress()},
               {"ProgressKnown", model.ProgressKnown()},
               {"PanelCount", model.PanelCount()},
               {"Panels", PanelsJson(model)},
               {"LayoutSummary", Str(model.LayoutSummary())},
               {"Layout", layout},
               {"HasResult", model.HasResult()},
               {"PreviewWidth", model.PreviewWidth()},
               {"PreviewHeight", model.PreviewHeight()},
               {"ViewingLayout", model.ViewingLayout()},
               {"CanStitch", model.CanStitch()},
               {"CanSave", model.CanSave()},
               {"CanEdit", model.CanEdit()},
               {"CanOpenWorkflow", model.CanOpenWorkflow()}};
    // Each option is a top-level key under the same name that set and reset take, so a printed
    // value can be passed back to set as it stands.
    for (const std::string_view name : OptionNames) {
        state[std::string(name)] = OptionJson(model, name);
    }
    state["SelectedPanelIndex"] = model.SelectedPanelIndex();
    state["SelectedPanelLabel"] = Str(model.SelectedPanelLabel());
    state["CanTweakSelectedPanel"] = model.CanTweakSelectedPanel();
    state["SelectedPanelHasTrim"] = model.SelectedPanelHasTrim();
    state["ShowPanelOutline"] = model.ShowPanelOutline();
    state["PreviewBitmapWidth"] = model.PreviewPicture().Width;
    state["PreviewBitmapHeight"] = model.PreviewPicture().Height;
    // Printed as [x, y, width, height], unlike CanvasBounds of a panel, which holds two corners.
    const QRectF crop = model.PreviewCropRect();
    state["PreviewCropRect"] = Json::array({crop.x(), crop.y(), crop.width(), crop.height()});
    state["TargetPickerOpen"] = model.TargetPickerOpen();
    Json choices = Json::array();
    for (const app::MosaicTargetPicker::Row& row : model.TargetPicker().Rows()) {
        choices.push_back(Json{{"Id", row.Choice.Id},
                               {"Title", row.Choice.Title},
                               {"Subtitle", row.Choice.Subtitle},
                               {"Badge", row.Badge()},
                               {"AlreadyAdded", row.AlreadyAdded},
                               {"IsSelected", row.IsSelected}});
    }
    state["TargetChoices"] = choices;
    Json filtered = Json::array();
    // Filtered() holds indices into Rows(), not ids, so each one is looked up there; the ids come
    // out in the filter's order.
    for (const std::size_t index : model.TargetPicker().Filtered())
        filtered.push_back(model.TargetPicker().Rows()[index].Choice.Id);
    state["FilteredTargetIds"] = filtered;
    state["TargetSearchText"] = model.TargetPicker().Search();
    state["AddSelectedTargetsText"] = Str(model.AddSelectedTargetsText());
    // The frames per filter the next stitch stacks its pending targets with, and those the last one used.
    const auto capsJson = [](const std::map<char, int>& caps) {
        // JSON keys are strings, so the one-character role becomes a string of length one: a cap
        // of 20 for 'L' prints as {"L": 20}. Starting from an object makes an empty map print as
        // {} and not as null.
        Json json = Json::object();
        for (const auto& [role, cap] : caps)
            json[std::string(1, role)] = cap;
        return json;
    };
    state["FrameCaps"] = capsJson(model.FrameCaps());
    state["StitchCaps"] = model.StitchCaps() ? capsJson(*model.StitchCaps()) : Json(nullptr);
    state["RecipeId"] = model.RecipeId() ? Json(*model.RecipeId()) : Json(nullptr);
    state["LastJobSeconds"] = model.LastJobSeconds();
    const auto& counters = model.Counters();
    state["Counters"] = Json{{"RealtimeRenders", counters.RealtimeRenders},
                             {"RealtimeDropped", counters.RealtimeDropped},
                             {"Recomposes", counters.Recomposes},
                             {"Crops", counters.Crops},
                             {"Applied", model.AppliedToWorkflow() ? 1 : 0}};
    return state;
}

// The gate for names typed by the user: exact and case-sensitive, so "maxdimension" is refused.
// Both set and reset depend on it, as OptionHolder accepts any name.
bool IsOption(const std::string& name) {
    for (const std::string_view option : OptionNames) {
        if (option == name)
            return true;
    }
    return false;
}

// Writes one option by its command-line name. Set passes the typed text and reset passes a double,
// and both are converted to the type the property declares.
void SetOption(app::MosaicViewModel& model, const std::string& name, const QVariant& value) {
    if (!IsOption(name)) {
        throw std::invalid_argument("hvvm mosaic set: no option named " + name);
    }
    const auto [holder, propertyName] = OptionHolder(model, name);
    // OptionHolder returns a const pointer because the state dump uses it too. The model arrives
    // here as non-const, so writing through the cast is allowed.
    QObject* target = const_cast<QObject*>(holder);
    const int index = target->metaObject()->indexOfProperty(propertyName.c_str());
    const QMetaProperty property = target->metaObject()->property(index);
    QVariant converted = value;
    // Conversion is tried before the write so that text that does not fit raises an error naming
    // the option: "abc" for a double property is refused, "1.5" is taken. For a bool, Qt reads
    // empty text, "0" and "false" as false and other text as true.
    if (!converted.convert(property.metaType())) {
        throw std::invalid_argument("hvvm mosaic set: " + name + " cannot take " + Str(value.toString()));
    }
    property.write(target, converted);
}

// Builds the window's model from start files or a stored recipe and waits until its opening work
// is done. One window at a time: a second open is refused until close has emptied the Model.
Json Open(Session& session, const Arguments& args) {
    if (session.Mosaic && session.Mosaic->Model) {
        throw std::invalid_argument("hvvm mosaic: the mosaic window is open (mosaic close first).");
    }
    app::MosaicSetup setup;
    setup.ScratchFolder = std::filesystem::temp_directory_path();
    bool files = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--files") {
            // Names after --files are collected until --recipe ends the list, so "--files a b
            // --recipe R c" is refused at c. A name before any --files is refused as well.
            files = true;
        } else if (args[i] == "--recipe" && i + 1 < args.size()) {
            files = false;
            const std::string id = args[++i];
            for (app::MosaicRecipe& recipe : app::MosaicRecipes::InLocalData().List()) {
                if (recipe.Id == id)
                    setup.Recipe = std::move(recipe);
            }
            if (!setup.Recipe)
                throw std::invalid_argument("hvvm mosaic open: no recipe " + id);
        } else if (files) {
            setup.StartFiles.push_back(args[i]);
        } else {
            throw std::invalid_argument(std::string(Usage));
        }
    }
    auto mosaic = std::make_shared<MosaicSession>();
    // The callback goes to the model, which this object owns. Capturing the shared_ptr would make
    // the object hold itself through its own model, so a plain pointer is used; the model cannot
    // outlive what it points to.
    MosaicSession* held = mosaic.get();
    // The scanned targets and stored stacks of this run's main view model, as the main window offers them.
    setup.SourceChoices = [&session] { return session.ViewModel.HandOffs()->MosaicSourceChoices(); };
    setup.OpenWorkflow = [held](const std::vector<std::string>& names) {
        held->WorkflowNames = names;
        held->WorkflowAsked = true;
    };
    mosaic->Model = std::make_unique<app::MosaicViewModel>(std::move(setup), app::MosaicServices::ForProgram(nullptr),
                                                           mosaic->Services->Services());
    // Stored before the wait, so if the wait throws, the window still counts as open and has to be
    // closed before another open.
    session.Mosaic = mosaic;
    WaitIdle(session, *mosaic->Model);
    return StateJson(*mosaic);
}

} // namespace

// For callers that can do without a mosaic window: gives null where ModelOf would throw. The
// pointer is borrowed and ends with "mosaic close".
app::MosaicViewModel* MosaicModelOf(Session& session) {
    return session.Mosaic ? session.Mosaic->Model.get() : nullptr;
}

// Opens the window over a setup made by the caller, with the same one-window rule as Open. The
// setup's callbacks are left as they come, so the names "workflow" reports are not recorded unless
// the caller's own callback does it.
Json OpenMosaicFineTune(Session& session, app::MosaicSetup setup) {
    if (session.Mosaic && session.Mosaic->Model) {
        throw std::invalid_argument("hvvm mosaic: the mosaic window is open (mosaic close first).");
    }
    auto mosaic = std::make_shared<MosaicSession>();
    mosaic->Model = std::make_unique<app::MosaicViewModel>(std::move(setup), app::MosaicServices::ForProgram(nullptr),
                                                           mosaic->Services->Services());
    session.Mosaic = mosaic;
    WaitIdle(session, *mosaic->Model);
    return StateJson(*mosaic);
}

namespace {

Json Stitch(Session& session, app::MosaicViewModel& model, const Arguments& args) {
    // A negative value means no cancelling, so "--cancel-at -1" acts like a plain stitch.
    double cancelAt = -1;
    if (args.size() == 3 && args[1] == "--cancel-at") {
        cancelAt = std::stod(args[2]);
    } else if (args.size() != 1) {
        throw std::invalid_argument(std::string(Usage));
    }
    model.Stitch();
    if (cancelAt >= 0) {
        const auto asked = std::chrono::steady_clock::now();
        // Also ends when the job stops early, or a stitch that fails before reaching the mark
        // would never satisfy it. Progress is compared only while it is known; with a mark of 0
        // the cancel follows as soon as that is so.
        session.WaitUntil([&] { return !model.Busy() || (model.ProgressKnown() && model.Progress() >= cancelAt); });
        model.CancelJob();
        WaitIdle(session, model);
        Json state = StateJson(*session.Mosaic);
        state["Counters"]["CancelToIdleMs"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
        return state;
    }
    WaitIdle(session, model);
    return StateJson(*session.Mosaic);
}

// The target picker: a new listing, the search, ticks by id (or every row the search keeps), then the add.
Json Targets(Session& session, app::MosaicViewModel& model, const Arguments& args) {
    // Flags are only collected in this loop and carried out below in a fixed order, so "--add
    // --select X" does the same as "--select X --add", and a usage error leaves the picker
    // untouched.
    bool refresh = false;
    bool selectAll = false;
    bool add = false;
    // Optional, so that an empty search text, which replaces the current one, differs from no
    // --search at all.
    std::optional<std::string> search;
    std::vector<std::string> ids;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--search" && i + 1 < args.size()) {
            search = args[++i];
        } else if (args[i] == "--select") {
            while (i + 1 < args.size() && !args[i + 1].starts_with("--"))
                ids.push_back(args[++i]);
        } else if (args[i] == "--select-all") {
            selectAll = true;
        } else if (args[i] == "--add") {
            add = true;
        } else if (args[i] == "--refresh") {
            refresh = true;
        } else {
            throw std::invalid_argument(std::string(Usage));
        }
    }
    WaitIdle(session, model);
    // The new listing comes first because the ids are checked against its rows, and the search
    // comes before select-all, which ticks only what the search keeps.
    if (refresh)
        model.RefreshTargetChoices();
    if (search)
        model.SetTargetSearchText(QString::fromStdString(*search));
    // Ids are looked up in all rows, not just the filtered ones, so the search does not decide
    // whether an id is known. An unknown id stops the command with the ids before it already
    // ticked.
    for (const std::string& id : ids) {
        const auto& rows = model.TargetPicker().Rows();
        if (std::ranges::none_of(rows, [&](const auto& row) { return row.Choice.Id == id; }))
            throw std::invalid_argument("hvvm mosaic targets: no target " + id);
        model.SetTargetSelected(QString::fromStdString(id), true);
    }
    if (selectAll)
        model.SelectAllVisibleTargets();
    if (add)
        model.AddSelectedTargets();
    WaitIdle(session, model);
    return StateJson(*session.Mosaic);
}

// The layout canvas as the window draws it at a size (800 × 600 unless given): where the mosaic canvas sits in
// it and its summary line; --png keeps the drawing.
Json Canvas(Session& session, app::MosaicViewModel& model, const Arguments& args) {
    double width = 800;
    double height = 600;
    std::optional<std::string> png;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--size" && i + 2 < args.size()) {
            width = std::stod(args[i + 1]);
            height = std::stod(args[i + 2]);
            i += 2;
        } else if (args[i] == "--png" && i + 1 < args.size()) {
            png = args[++i];
        } else {
            throw std::invalid_argument(std::string(Usage));
        }
    }
    // Written as a negated "all hold" so that NaN, which std::stod accepts as text, is refused
    // too; a test for "too small or too large" would let it through. The upper bound limits the
    // memory taken by the picture.
    if (!(width > 0 && height > 0 && width <= 10000 && height <= 10000)) {
        throw std::invalid_argument("hvvm mosaic canvas: the size must be between 1 and 10000 pixels each way");
    }
    WaitIdle(session, model);
    const QVariantList layout = model.LayoutFootprints();
    const QSizeF size(width, height);
    if (png) {
        // A fractional size is rounded up for the picture, so 800.5 gives 801 pixels, while
        // painting and metrics both use the exact size and therefore agree.
        QImage picture(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)),
                       QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it is cleared before anything is painted on it.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        app::MosaicLayoutPainter::Paint(painter, size, layout, model.OutlinedPanelIndex());
        // The painter must let go of the picture before it is saved.
        painter.end();
        SavePng(picture, *png);
    }
    const auto at = app::MosaicLayoutPainter::MetricsOf(size, layout);
    return Json{{"OffsetX", at.OffsetX},
                {"OffsetY", at.OffsetY},
                {"Scale", at.Scale},
                {"Summary", Str(app::MosaicLayoutPainter::Summary(layout))},
                {"Panels", layout.size()},
                {"SelectedPanelIndex", model.OutlinedPanelIndex()}};
}

} // namespace

// Each branch checks its own argument count, so a known name with the wrong count drops to the
// usage error at the end. Open is handled before ModelOf, which would refuse it for lack of a
// window.
Json RunMosaic(Session& session, const Arguments& args) {
    if (args.empty())
        throw std::invalid_argument(std::string(Usage));
    const std::string& name = args[0];
    if (name == "open")
        return Open(session, args);
    app::MosaicViewModel& model = ModelOf(session);
    if (name == "close") {
        model.CloseWindow();
        // Waits for the remaining work before destroying the model, so that no job is still
        // running for it when it goes.
        WaitIdle(session, model);
        session.Mosaic->Model.reset();
        return Json{{"Closed", true}};
    }
    if (name == "state" && args.size() == 1)
        return StateJson(*session.Mosaic);
    if (name == "add" && args.size() >= 2) {
        model.AddFiles(std::vector<std::string>(args.begin() + 1, args.end()));
    } else if (name == "remove" && args.size() == 2) {
        // Panels are numbered from 1 on the command line and from 0 in the model: "remove 1" takes
        // out index 0.
        model.RemovePanel(std::stoi(args[1]) - 1);
    } else if (name == "clear" && args.size() == 1) {
        model.ClearPanels();
    } else if (name == "set" && args.size() == 3) {
        SetOption(model, args[1], QVariant(QString::fromStdString(args[2])));
    } else if (name == "reset" && args.size() == 2) {
        // A slider's reset asks the model it is bound to, by the name it has there.
        const auto [holder, property] = OptionHolder(model, args[1]);
        // Null for an unknown option and for a holder that offers no defaults, and both end in the
        // same error. DefaultOf gets the holder's name, "GradientDegree", while SetOption below
        // gets "PanelGradientDegree", since it does the mapping again.
        const auto* values = IsOption(args[1]) ? dynamic_cast<const app::IDefaultValues*>(holder) : nullptr;
        const std::optional<double> value = values ? values->DefaultOf(QString::fromStdString(property)) : std::nullopt;
        if (!value)
            throw std::invalid_argument("hvvm mosaic reset: " + args[1] + " has no default");
        SetOption(model, args[1], QVariant(*value));
    } else if (name == "plan" && args.size() == 1) {
        model.PlanLayout();
    } else if (name == "stitch") {
        return Stitch(session, model, args);
    } else if (name == "save" && (args.size() == 2 || (args.size() == 4 && args[2] == "--type"))) {
        // The save dialog's type: only "32-bit linear TIFF" changes what a TIFF name writes.
        model.SaveResult(QString::fromStdString(args[1]), args.size() == 4 && args[3] == "32-bit linear TIFF");
    } else if (name == "workflow" && args.size() == 1) {
        // Cleared first so that Asked speaks of this call alone. Names is not cleared, so it
        // belongs to this call only when Asked is true.
        session.Mosaic->WorkflowAsked = false;
        model.OpenMosaicWorkflow();
        return Json{{"Asked", session.Mosaic->WorkflowAsked}, {"Names", session.Mosaic->WorkflowNames}};
    } else if (name == "select" && args.size() == 2) {
        model.PanelClicked(std::stoi(args[1]) - 1);
    } else if (name == "select" && args.size() == 4 && args[1] == "--point") {
        model.SelectPanelAtImagePoint(std::stod(args[2]), std::stod(args[3]));
    } else if (name == "preview" && (args.size() == 3 || (args.size() == 5 && args[3] == "--crop-png")) &&
               args[1] == "--png") {
        // A zoomed crop may still be waiting or rendering after an earlier view command; saving
        // before it is done would write the previous one.
        WaitIdle(session, model);
        SavePreview(model.PreviewPicture(), args[2], "no stitched picture yet");
        if (args.size() == 5)
            SavePreview(model.PreviewCropPicture(), args[4], "no zoomed crop is shown");
    } else if (name == "view" && args.size() == 6) {
        // As the picture view reports a pan or zoom: a rectangle of full-size pixels and the zoom.
        model.PreviewViewChanged(QRectF(std::stod(args[1]), std::stod(args[2]), std::stod(args[3]), std::stod(args[4])),
                                 std::stod(args[5]));
    } else if (name == "editor-source" && (args.size() == 1 || (args.size() == 3 && args[1] == "--fits"))) {
        // As the window does before the editor opens: the full-size picture brought up to date first.
        bool ready = false;
        // The callback sets a local flag, which the wait below keeps alive until the work is at
        // rest. If it has not run by then, no source is made and the command reports that there is
        // no picture.
        model.EnsureFullResolutionTrimApplied([&ready] { ready = true; });
        WaitIdle(session, model);
        const std::optional<app::EditorSource> source = ready ? model.CreateEditorSource() : std::nullopt;
        if (!source)
            throw std::invalid_argument("hvvm mosaic editor-source: no stitched picture yet.");
        if (args.size() == 3) {
            // The spans point into the planes of `source` and copy nothing, so the source has to
            // stay alive until the file is written.
            const std::vector<std::span<const float>> planes(source->Picture.Planes.begin(),
                                                             source->Picture.Planes.end());
            FitsWriter::WritePlanes(args[2], planes, source->Picture.Width, source->Picture.Height);
        }
        return Json{{"Title", source->Title},
                    {"Detail", source->Detail},
                    {"FileStem", source->FileStem},
                    {"Width", source->Picture.Width},
                    {"Height", source->Picture.Height},
                    {"Planes", source->Picture.Planes.size()},
                    {"FitFullResolution", source->FitFullResolution},
                    {"HasPlate", source->Plate.has_value()},
                    {"Inputs", source->Inputs},
                    {"Kind", source->Kind}};
    } else if (name == "open-editor" && args.size() == 1) {
        // As the window's button: the full-size picture brought up to date, then the run's one editor over it.
        bool asked = false;
        const QMetaObject::Connection connection = QObject::connect(
            &model, &app::MosaicViewModel::EditorRequested, [&](std::function<app::EditorSource()> makeSource) {
                asked = true;
                // An editor that is already open is left alone and the new request is dropped;
                // `asked` is set all the same, so the wait below can end.
                if (!EditorOpen(session)) StartEditor(session, std::move(makeSource));
            });
        model.OpenEditor();
        WaitIdle(session, model);
        // Both halves are needed: before the request arrives no editor is opening either, which
        // alone would look like being finished.
        session.WaitUntil([&] { return asked && !(session.Editor && session.Editor->Opening); });
        // The slot refers to the local `asked`, which ends with this block, so the connection is
        // cut here.
        QObject::disconnect(connection);
        Json json = StateJson(*session.Mosaic);
        // The session can hold an editor entry without an editor in it, so both are tested before
        // the title is read; otherwise EditorTitle is null.
        json["EditorOpen"] = session.Editor != nullptr && session.Editor->Editor != nullptr;
        json["EditorTitle"] = json["EditorOpen"] ? Json(session.Editor->Editor->Title().toStdString()) : Json(nullptr);
        return json;
    } else if (name == "apply" && args.size() == 1) {
        model.ApplyToWorkflow();
    } else if (name == "targets") {
        return Targets(session, model, args);
    } else if (name == "canvas") {
        return Canvas(session, model, args);
    } else {
        throw std::invalid_argument(std::string(Usage));
    }
    // Shared end of the branches that only start something: the state is read after the work has
    // ended, so a failure the model reports itself appears in Status and StatusIsError and not as
    // an exception.
    WaitIdle(session, model);
    return StateJson(*session.Mosaic);
}

} // namespace halvorn::hvvm
