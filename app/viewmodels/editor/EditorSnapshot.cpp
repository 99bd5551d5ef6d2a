/*
 * Turns the current state of an editor into one JSON object whose members keep the order in which
 * they are first written. Simple values are read by property name through Qt's meta-object system
 * and converted by their runtime type. Colours, rectangles, lists of records and picture sizes are
 * read through getters and shaped by hand. EditorSnapshot drives the rest: it fills a single state
 * object step by step and hands it to the helpers for the frame and the sky notes, so all of them
 * share one set of member names.
 */
#include "viewmodels/editor/EditorSnapshot.h"

#include "edit/LookJson.h"
#include "process/DenoiseOptions.h"
#include "viewmodels/editor/EditorViewModel.h"

#include <QMetaProperty>

#include <vector>

namespace halvorn::app {

namespace {

using Json = nlohmann::ordered_json;

std::string Text(const QString& text) {
    return text.toStdString();
}

// A property's value by its name, as JSON: numbers, switches, texts, lists of texts, points as [x, y] and nothing
// as null.
Json PropertyJson(const QObject& editor, const char* name) {
    // The lookup happens at run time, so the compiler doesn't check the name. A name the object
    // has no property for gives an invalid QVariant and ends up as null, which is also what a
    // renamed property would show until the name lists here are changed to match.
    const QVariant value = editor.property(name);
    if (!value.isValid()) {
        return nullptr;
    }
    // The type the property holds decides the JSON type, so an int 5 becomes the number 5, while a
    // type without a case of its own, such as a 64-bit integer, goes through the default and
    // becomes the text "5".
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QPoint:
        return Json::array({value.toPoint().x(), value.toPoint().y()});
    case QMetaType::QPointF:
        return Json::array({value.toPointF().x(), value.toPointF().y()});
    // The braces give the list its own scope; without them the jump to the default label would
    // cross its initialisation, which C++ doesn't allow.
    case QMetaType::QStringList: {
        Json list = Json::array();
        for (const QString& entry : value.toStringList()) {
            list.push_back(Text(entry));
        }
        return list;
    }
    default:
        // Types that QVariant can't turn into text, a QVariantMap among them, come out here as an
        // empty string. Properties of such types therefore need a getter and a converter such as
        // ColourJson.
        return Text(value.toString());
    }
}

Json ColourJson(const QVariantMap& choice) {
    // A key missing from the map yields an empty text, so both members are present whatever the
    // map holds.
    return Json{{"Name", Text(choice.value(QStringLiteral("Name")).toString())},
                {"Hex", Text(choice.value(QStringLiteral("Hex")).toString())}};
}

Json TextsJson(const QStringList& texts) {
    // Starting from an explicit array makes an empty list come out as [] and not as null, which is
    // what a default-constructed Json would stay.
    Json list = Json::array();
    for (const QString& text : texts) {
        list.push_back(Text(text));
    }
    return list;
}

// The frame's settings, lists and preview, as members of the editor's state.
void AddFrame(const EditorFrame& frame, Json& state) {
    // These names must match the frame's declared properties letter for letter. Members whose
    // values are maps, lists of maps, margins or pictures are left to the getters below.
    for (const char* name : {"FrameOn", "FrameStyleIndex", "FrameTitle", "FrameSubtitle", "FrameTitleFont",
                             "FrameSubtitleFont", "FrameTextSize", "FrameBorder", "FrameAlign", "FrameSpaced",
                             "LogoOn", "LogoPath", "LogoPlaceIndex", "LogoSize", "LogoOpacity", "LogoFileName",
                             "HasLogoFile", "FrameSizeText"}) {
        state[name] = PropertyJson(frame, name);
    }
    state["FrameColour"] = ColourJson(frame.FrameColour());
    state["FrameLineColour"] = ColourJson(frame.FrameLineColour());
    state["FrameTextColour"] = ColourJson(frame.FrameTextColour());
    state["FrameStyleNames"] = TextsJson(frame.FrameStyleNames());
    state["FrameAlignments"] = TextsJson(frame.FrameAlignments());
    state["LogoPlaceNames"] = TextsJson(frame.LogoPlaceNames());
    state["FrameFonts"] = TextsJson(frame.FrameFonts());
    Json colours = Json::array();
    for (const QVariant& choice : frame.FrameColours()) {
        colours.push_back(ColourJson(choice.toMap()));
    }
    state["FrameColours"] = colours;
    const FrameMargins& margin = frame.FrameMargin();
    // The order is left, top, right, bottom, so margins of 10, 20, 10 and 60 read as [10, 20, 10,
    // 60].
    state["FrameMargin"] = Json::array({margin.Left, margin.Top, margin.Right, margin.Bottom});
    // Only the overlay's size is recorded, not its pixels.
    state["FrameOverlayWidth"] = frame.FrameOverlay().width();
    state["FrameOverlayHeight"] = frame.FrameOverlay().height();
}

// The sky notes' settings and the search's note, as members of the editor's state.
void AddSkyNotes(const EditorSkyNotes& notes, Json& state) {
    // Reading these neither starts a search nor waits for one. While no annotations are held,
    // HasSkyNotes is false and AnnotateNote is whatever note is set at that moment.
    for (const char* name : {"AnnotateOn", "NotesObjects", "NotesStars", "NotesConstellations", "NotesGrid",
                             "NotesCompass", "NotesScaleBar", "NotesDensity", "NotesFont", "NotesTextSize",
                             "NotesByKind", "NotesSpaced", "AnnotateNote", "HasSkyNotes"}) {
        state[name] = PropertyJson(notes, name);
    }
    // Both properties hold a QVariantMap, which PropertyJson would reduce to an empty text, so the
    // colours are read through their getters and written as name and hex value.
    state["NotesMarkColour"] = ColourJson(notes.NotesMarkColour());
    state["NotesTextColour"] = ColourJson(notes.NotesTextColour());
}

// The properties that open the state, in the order they are written. They may belong to different
// objects: OwnerOf finds the one to read for each name, so a property can move between the editor
// and the parts searched there without a change to this list.
constexpr const char* StateNames[] = {"Title",
                                      "Detail",
                                      "FileStem",
                                      "Kind",
                                      "ImageWidth",
                                      "ImageHeight",
                                      "IsColour",
                                      "HasStars",
                                      "HasStarsChoices",
                                      "FitFullResolution",
                                      "ActiveLayer",
                                      "StarsActive",
                                      "ShowStars",
                                      "StarsFrom",
                                      "StarsFromThis",
                                      "IsMergedLayer",
                                      "LayerName",
                                      "StretchSectionTitle",
                                      "ActiveLayerSectionLabel",
                                      "BrightnessLabel",
                                      "BrightnessMin",
                                      "BrightnessMax",
                                      "HighlightCompressLabel",
                                      "HighlightCompressTip",
                                      "ShowLayerBar",
                                      "ShowLinearColorGrip",
                                      "ShowUnlinkedChannels",
                                      "ShowHaloMagenta",
                                      "Busy",
                                      "Idle",
                                      "Progress",
                                      "ProgressKnown",
                                      "Status",
                                      "StatusIsError",
                                      "StepIndex",
                                      "OpeningIndex",
                                      "CanUndo",
                                      "CanRedo",
                                      "UndoTip",
                                      "RedoTip",
                                      "IsCropping",
                                      "CropAspectIndex",
                                      "CropAspectRatio",
                                      "CropCentred",
                                      "CropRotation",
                                      "HasCropRotation",
                                      "CropSummary",
                                      "CanApplyCrop",
                                      "RotateActive",
                                      "StraightenAngle",
                                      "HasStraightenAngle",
                                      "CanRotateByAngle"};

// The shared property list calls this macro once per row, and only the row's name is kept, turned
// into a string literal. A row named Contrast would add "Contrast", to the array. A property added
// to the shared list thus reaches the snapshot without an edit here.
#define HALVORN_LOOK_NAME(type, name, field, key, conversion) #name,
constexpr const char* LookNames[] = {HALVORN_EDITOR_LOOK_PROPERTIES(HALVORN_LOOK_NAME)};
#undef HALVORN_LOOK_NAME

// The same technique for the cards: each row leaves its name as a string, later read as a property
// of the inspector.
#define HALVORN_CARD_NAME(tab, key, name) #name,
constexpr const char* CardNames[] = {HALVORN_EDITOR_CARDS(HALVORN_CARD_NAME)};
#undef HALVORN_CARD_NAME

// The object of the editor that declares the property of that name: the editor or one of the parts its window binds.
const QObject& OwnerOf(const EditorViewModel& editor, const char* name) {
    // The parts are asked in this order and the first that knows the name wins. The casts give the
    // braced list one element type, which the loop needs to deduce it. The parts are dereferenced
    // unchecked, so none may be null.
    for (const QObject* part :
         {static_cast<const QObject*>(editor.Look()), static_cast<const QObject*>(editor.Inspector()),
          static_cast<const QObject*>(editor.Steps()), static_cast<const QObject*>(editor.View()),
          static_cast<const QObject*>(editor.CanvasTools()), static_cast<const QObject*>(editor.Saving())}) {
        // The index also counts inherited properties, so objectName, which every QObject has,
        // would match the first part. It is -1 when the name is unknown.
        if (part->metaObject()->indexOfProperty(name) >= 0) {
            return *part;
        }
    }
    // A name no part knows is taken to be the editor's own; if the editor lacks it too,
    // PropertyJson writes null.
    return editor;
}

// Every property an object of the editor declares itself (none of QObject's), by name.
Json ObjectJson(const QObject& object) {
    Json json;
    const QMetaObject* meta = object.metaObject();
    // The offset is the number of properties inherited from base classes. A class derived directly
    // from QObject starts at 1, past objectName; one with a class in between would skip that
    // class's properties as well.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        json[meta->property(i).name()] = PropertyJson(object, meta->property(i).name());
    }
    return json;
}

} // namespace

// The sky notes are bound to the UI thread, so this must be called there. Writing a name a second
// time replaces its value but leaves it at its first position, so a name should be used by one
// step only.
Json EditorSnapshot(const EditorViewModel& editor) {
    Json state;
    for (const char* name : StateNames) {
        state[name] = PropertyJson(OwnerOf(editor, name), name);
    }
    const QRectF selection = editor.CanvasTools()->CropSelection();
    // The rectangle is stored as x, y, width, height, not as two corners; CropRect below uses the
    // same order.
    state["CropSelection"] = Json::array({selection.x(), selection.y(), selection.width(), selection.height()});
    Json aspects = Json::array();
    for (const QString& name : EditorCanvasTools::CropAspectNames()) {
        aspects.push_back(Text(name));
    }
    state["CropAspectNames"] = aspects;
    state["KeptPixelPairs"] = editor.KeptPixelPairs();
    Json rows = Json::array();
    for (const HistoryItem& row : editor.Steps()->Rows()) {
        rows.push_back(Json{{"Index", row.Index},
                            {"Number", row.Number()},
                            {"Text", Text(row.Text)},
                            {"Time", Text(row.Time)},
                            {"IsCurrent", row.IsCurrent},
                            {"IsFuture", row.IsFuture},
                            {"Restorable", row.Restorable},
                            {"RowOpacity", row.RowOpacity()},
                            {"Tip", Text(row.Tip())}});
    }
    state["History"] = rows;
    // Look names skip OwnerOf and are read straight from the look object.
    for (const char* name : LookNames) {
        state[name] = PropertyJson(*editor.Look(), name);
    }
    state["CurveChannel"] = editor.Look()->CurveChannel();
    Json curve = Json::array();
    for (const CurvePoint& point : editor.Look()->CurrentCurve().Points()) {
        curve.push_back(Json::array({point.X, point.Y}));
    }
    state["CurrentCurve"] = curve;
    // HexRgb leaves out the alpha, and the upper case makes the text uniform: an orange reads
    // "#FF8000".
    state["CurveColor"] = Text(editor.Look()->CurveColor().name(QColor::HexRgb).toUpper());
    state["ByColorPage"] = editor.Look()->ByColorPage();
    state["HueShowsSaturation"] = editor.Look()->HueShowsSaturation();
    state["HueShowsBrightness"] = editor.Look()->HueShowsBrightness();
    state["HueShowsHue"] = editor.Look()->HueShowsHue();
    // Exactly two looks are written, by index, so Looks() must hold at least two.
    state["Looks"] = Json::array({LookToJson(editor.Looks()[0]), LookToJson(editor.Looks()[1])});
    // The denoise values stay nested under one member, unlike the parts in the loop below, whose
    // properties are merged into the state itself.
    state["Denoise"] = ObjectJson(*editor.Denoise());
    // What the outside programs let the cards do and the sharpening values, as members of their own.
    for (const QObject* part :
         {static_cast<const QObject*>(editor.OutsideToolsFound()), static_cast<const QObject*>(editor.Sharpen()),
          static_cast<const QObject*>(editor.Gradient()), static_cast<const QObject*>(editor.Colour()),
          static_cast<const QObject*>(editor.Stamp())}) {
        // The named variable keeps the object alive while items() is walked, since items() only
        // refers to it. If two parts declare the same property name, the later part's value is the
        // one that remains.
        const Json members = ObjectJson(*part);
        for (const auto& [name, value] : members.items()) {
            state[name] = value;
        }
    }
    state["CanRemoveStars"] = editor.CanRemoveStars();
    Json choices = Json::array();
    for (const StarsChoice& choice : editor.Source().StarsChoices) {
        choices.push_back(Json{{"Label", choice.Label}, {"Detail", choice.Detail}});
    }
    state["StarsChoices"] = choices;
    const std::optional<int> referenceStars = editor.ReferenceStarCount();
    // An absent count becomes null, which keeps it apart from a count of 0. Both branches are
    // wrapped in Json because an int and nullptr have no common type.
    state["ReferenceStarCount"] = referenceStars ? Json(*referenceStars) : Json(nullptr);
    // The arguments are derived from the current values, so they show how the settings translate
    // for each tool. Star removal combines two parts: its options come from OutsideToolsFound,
    // with StarUnscreen passed in from Sharpen.
    state["ToolArguments"] = Json{
        {"Blur", editor.Sharpen()->ToOptions().Arguments()},
        {"Denoise", editor.Denoise()->ToOptions().Arguments()},
        {"StarRemoval", editor.OutsideToolsFound()->StarRemoval(editor.Sharpen()->StarUnscreen()).Arguments()}};
    AddFrame(*editor.Frame(), state);
    AddSkyNotes(*editor.SkyNotes(), state);
    state["InspectorTab"] = editor.Inspector()->InspectorTab();
    state["IsLookTab"] = editor.Inspector()->IsLookTab();
    state["IsToolsTab"] = editor.Inspector()->IsToolsTab();
    state["IsFrameTab"] = editor.Inspector()->IsFrameTab();
    for (const char* name : CardNames) {
        state[name] = PropertyJson(*editor.Inspector(), name);
    }
    state["EditorFolded"] = editor.Inspector()->EditorFolded();
    const EditorView& view = *editor.View();
    // Pictures appear in the state by width and height alone, which keeps pixel data out of the
    // JSON.
    state["PreviewWidth"] = view.Preview().width();
    state["PreviewHeight"] = view.Preview().height();
    const QRectF crop = view.CropRect();
    state["CropRect"] = Json::array({crop.x(), crop.y(), crop.width(), crop.height()});
    state["CropImageWidth"] = view.Crop().width();
    state["CropImageHeight"] = view.Crop().height();
    // The copy stores each entry as an int and gives a plain JSON array, whatever container the
    // view keeps.
    state["Histogram"] = Json(std::vector<int>(view.Histogram().begin(), view.Histogram().end()));
    state["ComparingOriginal"] = view.ComparingOriginal();
    state["CanCompare"] = view.CanCompare();
    state["PixelInfo"] = Text(view.PixelInfo());
    state["ShowPixelInfo"] = view.ShowPixelInfo();
    state["Presenting"] = view.Presenting();
    state["PickingBackground"] = editor.CanvasTools()->PickingBackground();
    state["StampActive"] = editor.CanvasTools()->StampActive();
    const EditorSaveState& saving = *editor.Saving();
    state["LayersFileName"] = Text(saving.LayersFileName());
    Json stackFiles = Json::array();
    for (const QString& file : saving.StackFiles()) {
        stackFiles.push_back(Text(file));
    }
    state["StackFiles"] = stackFiles;
    state["HasStackFiles"] = saving.HasStackFiles();
    state["SaveStacksText"] = Text(saving.SaveStacksText());
    // Without a project this is null, while the other project texts are still written as strings,
    // so HasProject or this null tells the two cases apart.
    state["ProjectFolder"] = saving.HasProject() ? Json(Text(saving.ProjectFolderText())) : Json(nullptr);
    state["ProjectName"] = Text(saving.ProjectName());
    state["HasProject"] = saving.HasProject();
    state["SaveProjectText"] = Text(saving.SaveProjectText());
    state["SaveProjectTip"] = Text(saving.SaveProjectTip());
    state["ProjectLine"] = Text(saving.ProjectLine());
    state["HasUnsavedChanges"] = saving.HasUnsavedChanges();
    state["SuggestedProjectName"] = Text(saving.SuggestedProjectName());
    // Running totals of work done, not settings. The last two are kept by the frame and the sky
    // notes themselves, so they are fetched from there.
    const auto& counters = editor.Counters();
    state["Counters"] = Json{{"RenderRequests", counters.RenderRequests},
                             {"PreviewRenders", counters.PreviewRenders},
                             {"CropRenders", counters.CropRenders},
                             {"BeforeRenders", counters.BeforeRenders},
                             {"FrameOverlays", editor.Frame()->OverlaysShown()},
                             {"SkySearches", editor.SkyNotes()->Searches()}};
    return state;
}

} // namespace halvorn::app
