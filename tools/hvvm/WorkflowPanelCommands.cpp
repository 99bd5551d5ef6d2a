// The workflow window's step panel from outside: its switches, the editors' values, the stored record, edits,
// double-click defaults, the two shortcuts and the crop step.
#include "Commands.h"
#include "WorkflowPanelCommands.h"

#include "common/EchoedText.h"
#include "edit/CropOptions.h"
#include "viewmodels/editor/EditorGradient.h"
#include "viewmodels/mosaic/MosaicStitchSettings.h"
#include "viewmodels/workflow/WorkflowViewModel.h"
#include "viewmodels/workflow/steps/CropStep.h"

#include <QMetaProperty>
#include <QRectF>

#include <QImage>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvorn::hvvm {
namespace {

std::string Str(const QString& text) { return text.toStdString(); }

// Turns a property's value into JSON by its exact Qt type. JSON has no infinity or NaN, so such
// doubles become null, and so does a value of any type not listed here. A new property of another
// type therefore prints as null until it gets a case.
Json ValueJson(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int: return value.toInt();
    case QMetaType::Double: {
        const double number = value.toDouble();
        return std::isfinite(number) ? Json(number) : Json(nullptr);
    }
    case QMetaType::QString: return Str(value.toString());
    case QMetaType::QRectF: {
        const QRectF rect = value.toRectF();
        return Json{{"X", rect.x()}, {"Y", rect.y()}, {"Width", rect.width()}, {"Height", rect.height()}};
    }
    case QMetaType::QStringList: {
        Json list = Json::array();
        for (const QString& entry : value.toStringList()) list.push_back(Str(entry));
        return list;
    }
    default: return nullptr;
    }
}

// The properties of an object that its panel notification announces (or every one that changes), by name.
Json PropertiesOf(const QObject& object, const char* prefix, bool panelOnly) {
    // With panelOnly set, a property is kept only if its notify signal is NodePanelChanged();
    // otherwise everything not marked constant is kept. The prefix is put before each name, which
    // lets the noise panel's values stand beside others of the same name.
    Json values = Json::object();
    const QMetaObject* meta = object.metaObject();
    const int notify = meta->indexOfSignal("NodePanelChanged()");
    // Starting at propertyOffset leaves out inherited properties, such as QObject's own
    // objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.isConstant() || (panelOnly && property.notifySignalIndex() != notify))
            continue;
        values[std::string(prefix) + property.name()] = ValueJson(property.read(&object));
    }
    return values;
}

// A record's text form "Name { A = 1, B = True, C = BuiltIn }" as an object of its fields: numbers, true/false,
// member names as texts.
Json RecordJson(const std::string& text) {
    // Takes what lies between the first '{' and the last '}'. Text without such a pair is returned
    // whole, and empty text becomes null. "Name { A = 1, B = True }" gives the body " A = 1, B =
    // True " and ends as {"A": 1, "B": true}; the record's name is dropped.
    const std::size_t open = text.find('{');
    const std::size_t close = text.rfind('}');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return text.empty() ? Json(nullptr) : Json(text);
    }
    Json record = Json::object();
    std::string_view body(text.data() + open + 1, close - open - 1);
    // Each turn cuts off one field at the next ", ", and the last field leaves the body empty,
    // which ends the loop. The view points into the text argument, so nothing is copied until a
    // name and a value are found.
    while (!body.empty()) {
        const std::size_t comma = body.find(", ");
        const std::string_view field = body.substr(0, comma);
        body = comma == std::string_view::npos ? std::string_view() : body.substr(comma + 2);
        const std::size_t equals = field.find(" = ");
        // Skips a piece that is no assignment, such as the single space left by "Name { }".
        if (equals == std::string_view::npos) continue;
        std::string name(field.substr(0, equals));
        std::string value(field.substr(equals + 3));
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        while (!value.empty() && value.back() == ' ') value.pop_back();
        // The value is parsed both as a double and as a whole number, and a parse counts only if
        // it used up the whole text. "12" passes both and stays whole, "2.5" stops the whole parse
        // at the point and becomes a double, and "30s" passes neither and stays text. A whole
        // number too large for long long falls through to the double.
        double number = 0;
        long long whole = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        const auto [wholeEnd, wholeError] = std::from_chars(value.data(), value.data() + value.size(), whole);
        if (value == "True" || value == "False") {
            record[name] = value == "True";
        } else if (wholeError == std::errc() && wholeEnd == value.data() + value.size()) {
            record[name] = whole; // whole numbers (indices, degrees) stay whole
        } else if (error == std::errc() && end == value.data() + value.size()) {
            record[name] = number;
        } else {
            record[name] = value;
        }
    }
    return record;
}

// Null when no step is chosen, and also when the chosen step's options have an empty text.
Json OptionsJson(const app::WorkflowViewModel& model) {
    const WorkNode* node = model.Node();
    return node ? RecordJson(node->Options.Text()) : Json(nullptr);
}

// Turns a command-line text into a value of the property's type, or throws with the setting's name
// in the message. Only lower-case true and false are taken, although records print True and False.
// Numbers must be used up to the last character, so "5px" and "" are refused.
QVariant Parsed(const std::string& text, QMetaType type, const std::string& name) {
    if (type.id() == QMetaType::Bool) {
        if (text == "true" || text == "false") return text == "true";
        throw std::invalid_argument("hvvm workflow set: " + name + " takes true or false, not '" + EchoedText(text) +
                                    "'.");
    }
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw std::invalid_argument("hvvm workflow set: " + name + " takes a number, not '" + EchoedText(text) + "'.");
    }
    if (type.id() == QMetaType::Int) {
        // The limit of 1e9 keeps the cast below within the range of int. "3" and "1e3" pass as 3
        // and 1000, while "2.5" is refused; NaN fails the floor comparison and infinity fails the
        // limit.
        if (number != std::floor(number) || std::abs(number) > 1e9) {
            throw std::invalid_argument("hvvm workflow set: " + name + " takes a whole number, not '" +
                                        EchoedText(text) + "'.");
        }
        return static_cast<int>(number);
    }
    return number;
}

// The kinds' flags as the panel has always printed them: true for the chosen step's kind only.
constexpr std::pair<const char*, const char*> KindFlags[] = {{"IsBlur", "Blur"},
                                                             {"IsStarRemoval", "StarRemoval"},
                                                             {"IsGradient", "Gradient"},
                                                             {"IsDenoise", "Denoise"},
                                                             {"IsBlend", "Blend"},
                                                             {"IsNarrowbandSmooth", "NarrowbandSmooth"},
                                                             {"IsStarStretch", "StarStretch"},
                                                             {"IsCrop", "Crop"},
                                                             {"IsMosaicStitch", "MosaicStitch"},
                                                             {"IsColourInput", "ColourInput"},
                                                             {"IsColorCalibration", "ColorCalibration"}};
// A kind's flag its editor keeps (shown only while a step of the kind is chosen).
constexpr std::pair<const char*, const char*> KindDetails[] = {{"BlendHasOiii", "Blend"},
                                                               {"IsShoSmooth", "NarrowbandSmooth"}};

// The editor's own settings models that step kinds share, with the values the panel prints of them and the names
// it gives them: the sharpening's "BlurAutoPsf" is the panel's "BlurAuto"; the sharpening's unscreen choice and the
// gradient card's texts are not among them. The noise panel's values are printed apart, as "Denoise.<name>".
struct SharedValue {
    // The full class name as Qt's meta object reports it, namespace included; IsClass compares it
    // as text.
    const char* Class;
    // The property's name on the settings object, used for reading and writing.
    const char* Property;
    // The name the panel prints and the set and reset commands accept.
    const char* Name;
};
// StepEditorValues prints from this table and PropertyNamed looks names up in it, so one new row
// makes a shared value both visible and settable, provided that its property is writable.
constexpr SharedValue SharedValues[] = {
    {"halvorn::app::SharpenSettings", "BlurStars", "BlurStars"},
    {"halvorn::app::SharpenSettings", "BlurNonstellar", "BlurNonstellar"},
    {"halvorn::app::SharpenSettings", "BlurHalos", "BlurHalos"},
    {"halvorn::app::SharpenSettings", "BlurAutoPsf", "BlurAuto"},
    {"halvorn::app::SharpenSettings", "BlurPsf", "BlurPsf"},
    {"halvorn::app::SharpenSettings", "BlurCorrectOnly", "BlurCorrectOnly"},
    {"halvorn::app::SharpenSettings", "ManualPsf", "ManualPsf"},
    {"halvorn::app::EditorGradient", "GradientMethodIndex", "GradientMethodIndex"},
    {"halvorn::app::EditorGradient", "GradientLocal", "GradientLocal"},
    {"halvorn::app::EditorGradient", "GradientDivide", "GradientDivide"},
    {"halvorn::app::EditorGradient", "GradientSmoothing", "GradientSmoothing"},
    {"halvorn::app::EditorGradient", "GradientDegree", "GradientDegree"},
    {"halvorn::app::EditorGradient", "GradientSmoothness", "GradientSmoothness"},
    {"halvorn::app::EditorGradient", "GradientIsBuiltIn", "GradientIsBuiltIn"},
    {"halvorn::app::EditorGradient", "GradientIsAi", "GradientIsAi"},
    {"halvorn::app::EditorGradient", "GradientShowDegree", "GradientShowDegree"},
    {"halvorn::app::EditorGradient", "GradientIsGraXpertFit", "GradientIsGraXpertFit"},
    {"halvorn::app::EditorGradient", "GradientDegreeMax", "GradientDegreeMax"}};

// The stitch options' gradient values, printed as the mosaic window's names them: "GradientDegree" of the stitch's
// gradient model is "PanelGradientDegree".
constexpr const char* StitchGradientValues[] = {"GradientMethodIndex", "GradientLocal",     "GradientDivide",
                                                "GradientSmoothing",   "GradientDegree",    "GradientIsBuiltIn",
                                                "GradientIsAi",        "GradientShowDegree", "GradientDegreeMax"};
// Put before a name when printing and cut off by its length when looking one up: "GradientDegree"
// is printed as "PanelGradientDegree", and dropping five characters gives the property's name
// back.
constexpr std::string_view StitchGradientPrefix = "Panel";
// The stitch step's values by the names they had before the step and the mosaic window shared their options model:
// command lines written with them still set and reset the same values.
constexpr std::pair<std::string_view, std::string_view> StitchNamesBefore[] = {
    {"MosaicProjectionIndex", "ProjectionIndex"},
    {"MosaicScaleIndex", "ScaleIndex"},
    {"MosaicFeather", "FeatherPercent"},
    {"MosaicEdgeCrop", "EdgeCropPercent"},
    {"MosaicFlattenPanels", "FlattenPanelsFirst"},
    {"MosaicPanelGradMethodIndex", "PanelGradientMethodIndex"},
    {"MosaicPanelGradDegree", "PanelGradientDegree"},
    {"MosaicPanelGradSmoothing", "PanelGradientSmoothing"},
    {"MosaicPanelGradDivide", "PanelGradientDivide"},
    {"MosaicPanelGradLocal", "PanelGradientLocal"},
    {"MosaicEqualize", "EqualizeBackground"},
    {"MosaicMultiBand", "MultiBandBlend"},
    {"MosaicEqualizeFrames", "EqualizePanelFrameCounts"}};

// Compares the object's actual class by text, so an object of a derived class does not match its
// base's name. Renaming or moving one of these classes needs the same change in the texts here.
bool IsClass(const QObject& object, const char* name) {
    return std::string_view(object.metaObject()->className()) == name;
}
// True for the settings classes named in SharedValues. Their properties are printed and found only
// through that table and not by walking the whole object.
bool IsShared(const QObject& object) {
    return std::any_of(std::begin(SharedValues), std::end(SharedValues),
                       [&](const SharedValue& shared) { return IsClass(object, shared.Class); });
}
bool IsDenoise(const QObject& object) {
    return IsClass(object, "halvorn::app::DenoiseSettings");
}

// The step kinds' values by the names the panel gives them: the kind flags from the chosen kind, each kind's
// editor's own values.
Json StepEditorValues(const app::WorkflowViewModel& model) {
    // The flags come first, then each editor's values, then the corrections at the end, which need
    // the editors' values to be there. The noise editor is left out because PanelJson adds its
    // values under their own prefix.
    Json values = Json::object();
    const QString& kind = model.StepEditorKind();
    for (const auto& [flag, name] : KindFlags)
        values[flag] = kind == QLatin1String(name);
    for (const auto& [name, editor] : model.Editors().All()) {
        if (IsDenoise(*editor))
            continue;
        if (!IsShared(*editor)) {
            values.update(PropertiesOf(*editor, "", false));
            // The stitch step keeps its gradient values in an object of its own, so they are not
            // among the properties just read and are added here under the Panel prefix.
            if (const auto* stitch = qobject_cast<const app::MosaicStitchSettings*>(editor)) {
                for (const char* name : StitchGradientValues)
                    values[std::string(StitchGradientPrefix) + name] = ValueJson(stitch->PanelGradient().property(name));
            }
            continue;
        }
        for (const SharedValue& shared : SharedValues) {
            if (IsClass(*editor, shared.Class))
                values[shared.Name] = ValueJson(editor->property(shared.Property));
        }
    }
    for (const auto& [detail, name] : KindDetails) {
        // The editor's value is read only when its kind is the chosen one; otherwise the result is
        // false. It must then be present as a bool, or the conversion throws.
        values[detail] = kind == QLatin1String(name) && values[detail].get<bool>();
    }
    // Printed with their fractions, as ever.
    values["GradientDegreeMax"] = values["GradientDegreeMax"].get<double>();
    // Reading the number as a double makes a maximum of 6 print as 6.0. Both maxima must be
    // present as numbers by now, since a null would throw.
    values["PanelGradientDegreeMax"] = values["PanelGradientDegreeMax"].get<double>();
    return values;
}

// The object and property a panel name stands for: the model's own, else a step kind's editor's;
// "Denoise.Strength" is the noise panel's.
std::pair<QObject*, QMetaProperty> PropertyNamed(app::WorkflowViewModel& model, const std::string& asked) {
    // Both Set and Reset find their target here. Old stitch names are translated first, then the
    // name's prefix decides which objects are candidates, and the first candidate with a writable
    // property of that name wins.
    std::string name = asked;
    // At most one replacement happens, because the old names all begin with "Mosaic" and none of
    // the new ones do. "MosaicPanelGradDegree" becomes "PanelGradientDegree" here and
    // "GradientDegree" on the stitch's gradient model below.
    for (const auto& [before, now] : StitchNamesBefore) {
        if (name == before)
            name = now;
    }
    std::vector<std::pair<QObject*, std::string>> candidates;
    const std::string stitchGradient = std::string(StitchGradientPrefix) + "Gradient";
    if (name.starts_with(stitchGradient)) {
        // The prefix alone settles the object: a name that begins this way is looked for only on
        // the stitch's gradient model, and an unknown one ends in the error below.
        candidates.emplace_back(&model.Editors().MosaicStitch->PanelGradient(), name.substr(StitchGradientPrefix.size()));
    } else if (name.starts_with("Denoise.")) {
        // Cuts off the eight characters of "Denoise.", which leaves "Strength" of
        // "Denoise.Strength".
        candidates.emplace_back(model.Editors().Denoise, name.substr(8));
    } else {
        // The model goes first, so a name that both it and an editor offer for writing sets the
        // model's.
        candidates.emplace_back(&model, name);
        for (const auto& [kind, editor] : model.Editors().All()) {
            // The noise settings are reachable only with their prefix. Without this skip they
            // would count as an unshared editor and answer to bare names too.
            if (IsDenoise(*editor))
                continue;
            if (!IsShared(*editor))
                candidates.emplace_back(editor, name);
            // Translates the panel's name into the property's: "BlurAuto" is looked up as
            // "BlurAutoPsf" on the sharpening settings.
            for (const SharedValue& shared : SharedValues) {
                if (IsClass(*editor, shared.Class) && name == shared.Name)
                    candidates.emplace_back(editor, shared.Property);
            }
        }
    }
    for (const auto& [target, property] : candidates) {
        const int index = target->metaObject()->indexOfProperty(property.c_str());
        // A missing property has index -1 and an inherited one lies below the offset, so both are
        // refused by the same comparison, and objectName cannot be set from the command line.
        if (index >= target->metaObject()->propertyOffset() && target->metaObject()->property(index).isWritable()) {
            return {target, target->metaObject()->property(index)};
        }
    }
    throw std::invalid_argument("hvvm workflow: '" + EchoedText(asked) + "' is no panel setting one can set.");
}

// Waits until the review is prepared and no preview or window is being made (at most 10 minutes).
void AwaitReview(Session& session, const app::WorkflowViewModel& model) {
    // Callers use this before they read review values, pictures or counters, so that these belong
    // to finished work.
    if (!session.WaitUntil([&] { return !model.ReviewWorking(); }, std::chrono::minutes(10))) {
        throw std::runtime_error("hvvm workflow review: the preview was not made within 10 minutes.");
    }
}

// Writes one setting and answers with the panel as it stands once the review has caught up. Writes
// and ReviewRenders are what this one change caused: a counter that went from 4 to 5 is printed as
// 1.
Json Set(Session& session, app::WorkflowViewModel& model, const std::string& name, const std::string& text) {
    const auto [target, property] = PropertyNamed(model, name);
    const int writes = model.Writes();
    const int renders = model.Counters().Renders;
    // The text is parsed before the write is made, so a bad value throws and leaves the setting as
    // it was.
    property.write(target, Parsed(text, property.metaType(), name));
    AwaitReview(session, model);
    Json json = PanelJson(model);
    json["Writes"] = model.Writes() - writes;
    json["ReviewRenders"] = model.Counters().Renders - renders;
    return json;
}

// Puts a setting back to the default its object names for it, as a double-click does. If the
// object has no default values, or none for this property, nothing is written and Default is null.
// It does not wait for the review, so the review values printed are those right after the write.
Json Reset(app::WorkflowViewModel& model, const std::string& name) {
    const auto [target, property] = PropertyNamed(model, name);
    const app::IDefaultValues* values = dynamic_cast<const app::IDefaultValues*>(target);
    // Asks with the property's own name and not the panel's, since the two differ for the shared
    // and the stitch gradient values.
    const std::optional<double> value = values ? values->DefaultOf(property.name()) : std::nullopt;
    if (value) {
        // Defaults come as doubles, so one for an int property is converted before it is written.
        property.write(target, property.metaType().id() == QMetaType::Int ? QVariant(static_cast<int>(*value))
                                                                          : QVariant(*value));
    }
    Json json = PanelJson(model);
    json["Default"] = value ? Json(*value) : Json(nullptr);
    return json;
}

// Parses a whole argument as a number; leading spaces, a leading plus sign and trailing characters
// are refused.
double Number(const std::string& text, const std::string& what) {
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw std::invalid_argument("hvvm workflow crop: " + what + " must be a number, not '" + EchoedText(text) +
                                    "'.");
    }
    return number;
}

// The crop values are printed whichever step is chosen, and IsCrop tells whether that step is a
// crop. AutoTrimBounds is null while the crop step holds no bounds.
Json CropJson(const app::WorkflowViewModel& model) {
    const app::CropStep& crop = model.Crop();
    const QRectF selection = crop.CropSelection();
    const auto& bounds = crop.AutoTrimBounds();
    return Json{{"IsCrop", model.StepEditorKind() == QLatin1String("Crop")},
                {"IsReviewCropping", crop.IsReviewCropping()},
                {"CropSelection", Json{{"X", selection.x()},
                                       {"Y", selection.y()},
                                       {"Width", selection.width()},
                                       {"Height", selection.height()}}},
                {"CropAspectIndex", crop.CropAspectIndex()},
                {"CropAspectRatio", crop.CropAspectRatio()},
                {"CropRotation", crop.CropRotation()},
                {"HasCropRotation", crop.HasCropRotation()},
                {"CropAutoTrim", crop.CropAutoTrim()},
                {"CropSummary", Str(crop.CropSummary())},
                {"PictureWidth", crop.PictureWidth()},
                {"PictureHeight", crop.PictureHeight()},
                {"AutoTrimBounds",
                 bounds ? Json{{"X", bounds->X}, {"Y", bounds->Y}, {"Width", bounds->Width}, {"Height", bounds->Height}}
                        : Json(nullptr)},
                {"Options", OptionsJson(model)}};
}

constexpr std::string_view CropUsage =
    "usage: hvvm workflow crop [--select X Y W H] [--rotate DEG] [--aspect N] [--turn left|right|180|zero] "
    "[--auto-trim] [--full-frame] [--adjust]";

// Options take effect one by one in the order given, so "--rotate 5 --turn zero" ends with a
// rotation of 0. A wrong option throws, but those before it have already been applied. With no
// options the command only prints the state.
Json Crop(Session& session, app::WorkflowViewModel& model, const Arguments& args) {
    app::CropStep& crop = model.Crop();
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Moves i on to the option's value, so the loop goes on with the next option afterwards; a
        // missing value is a usage error.
        const auto next = [&](const std::string& what) -> const std::string& {
            if (i + 1 >= args.size()) throw std::invalid_argument(std::string(CropUsage));
            (void)what;
            return args[++i];
        };
        if (option == "--select") {
            // The values are read into variables first because each call of next moves i on. As
            // arguments of one constructor call they could be evaluated in any order, and X and Y
            // might change places.
            const double x = Number(next("X"), "X"), y = Number(next("Y"), "Y");
            const double w = Number(next("W"), "W"), h = Number(next("H"), "H");
            crop.SetCropSelection(QRectF(x, y, w, h));
        } else if (option == "--rotate") {
            crop.SetCropRotation(Number(next("DEG"), "--rotate"));
        } else if (option == "--aspect") {
            crop.SetCropAspectIndex(static_cast<int>(Number(next("N"), "--aspect")));
        } else if (option == "--turn") {
            const std::string& turn = next("turn");
            if (turn == "left") crop.RotateCropBy90(-90);
            else if (turn == "right") crop.RotateCropBy90(90);
            else if (turn == "180") crop.RotateCrop180();
            else if (turn == "zero") crop.SetCropRotation(0);
            else throw std::invalid_argument(std::string(CropUsage));
        } else if (option == "--auto-trim") {
            crop.AutoTrimCrop();
        } else if (option == "--full-frame") {
            crop.ResetCropBox();
        } else if (option == "--adjust") {
            model.AdjustCropStep();
            // A pause ends the wait as well as the end of the run, because a run that stops at the
            // crop step goes on only when told to.
            if (!session.WaitUntil([&] { return !model.Busy() || model.Paused(); }, std::chrono::minutes(30))) {
                throw std::runtime_error("hvvm workflow crop: the run neither ended nor paused within 30 minutes.");
            }
            AwaitReview(session, model);
        } else {
            throw std::invalid_argument(std::string(CropUsage));
        }
    }
    return CropJson(model);
}

// A null picture is reported as an argument error before any file is touched. Whatever goes wrong
// while writing becomes one message with the path, and the original error's text is not passed on.
void SavePicture(const QImage& image, const std::string& path, const char* what) {
    if (image.isNull()) {
        throw std::invalid_argument(std::string("hvvm workflow review: there is no ") + what + " picture to save.");
    }
    try {
        SavePng(image, path);
    } catch (const std::exception&) {
        throw std::runtime_error("hvvm workflow review: could not write " + EchoedText(path) + ".");
    }
}

// PanelJson merges these keys into the panel's top level, and the review commands print them
// alone. The counters are running totals, and ReviewCropRect is printed even when there is no
// window picture, which HasReviewCrop tells.
Json ReviewJson(const app::WorkflowViewModel& model) {
    const QRectF crop = model.ReviewCropRect();
    const app::WorkflowViewModel::ReviewCounters& c = model.Counters();
    return Json{{"ShowReviewPane", model.ShowReviewPane()},
                {"ReviewBusy", model.ReviewBusy()},
                {"ReviewLive", model.ReviewLive()},
                {"ReviewStale", model.ReviewStale()},
                {"ReviewUpdating", model.ReviewUpdating()},
                {"ReviewNote", Str(model.ReviewNote())},
                {"ReviewHeaderText", Str(model.ReviewHeaderText())},
                {"ReviewWidth", model.ReviewWidth()},
                {"ReviewHeight", model.ReviewHeight()},
                {"ReviewFullSize", model.ReviewFullSize()},
                {"ReviewHasBackground", model.ReviewHasBackground()},
                {"ReviewShowBackground", model.ReviewShowBackground()},
                {"ShowBefore", model.ShowBefore()},
                {"ReviewIsBefore", model.ReviewIsBefore()},
                {"ReviewIsAfter", model.ReviewIsAfter()},
                {"ReviewCropRect", Json{{"X", crop.x()}, {"Y", crop.y()}, {"Width", crop.width()}, {"Height", crop.height()}}},
                {"HasReviewCrop", !model.ReviewCrop().isNull()},
                {"Counters", Json{{"Prepares", c.Prepares},
                                  {"Renders", c.Renders},
                                  {"Windows", c.Windows},
                                  {"WindowsDropped", c.WindowsDropped},
                                  {"LastRenderMs", c.LastRenderMs},
                                  {"SessionRenderMs", c.SessionRenderMs}}}};
}

// Waits before saving anything, so the pictures written are finished ones. Pictures are saved as
// their options are met, so a wrong option later in the line does not undo the earlier files.
Json Review(Session& session, app::WorkflowViewModel& model, const Arguments& args) {
    AwaitReview(session, model);
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (i + 1 >= args.size()) throw std::invalid_argument("usage: hvvm workflow review [--png OUT] [--before-png OUT] [--crop-png OUT]");
        const std::string& path = args[i + 1];
        if (args[i] == "--png") SavePicture(model.ReviewAfter(), path, "after");
        else if (args[i] == "--before-png") SavePicture(model.ReviewBefore(), path, "before");
        else if (args[i] == "--crop-png") SavePicture(model.ReviewCrop(), path, "full-size window");
        else throw std::invalid_argument("usage: hvvm workflow review [--png OUT] [--before-png OUT] [--crop-png OUT]");
        // Steps over the path, and the loop's own increment then reaches the next option.
        ++i;
    }
    return ReviewJson(model);
}

Json RectJson(const app::WorkflowGraphLayout::Rect& rect) {
    return Json{{"X", rect.X}, {"Y", rect.Y}, {"Width", rect.Width}, {"Height", rect.Height}};
}

// The chosen workflow's graph laid out for a room of W x H (none: one lane at full size).
Json Graph(app::WorkflowViewModel& model, const Arguments& args) {
    // Both stay 0 when no room is given, and GraphLayoutFor gets them as they are. The size tests
    // count the command's own name, so "graph --fit 800 600" has four arguments.
    double width = 0;
    double height = 0;
    if (args.size() == 4 && args[1] == "--fit") {
        width = Number(args[2], "W");
        height = Number(args[3], "H");
    } else if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm workflow graph [--fit W H]");
    }
    const app::WorkflowGraphLayout layout = model.GraphLayoutFor(width, height);
    Json cards = Json::array();
    // A card can stand for several steps: Members lists them and Representative names the one that
    // speaks for the card.
    for (const app::WorkflowGraphLayout::Card& card : layout.Cards) {
        cards.push_back(Json{{"Members", card.Members},
                             {"Representative", card.Representative},
                             {"Number", card.Number},
                             {"Box", RectJson(card.Box)},
                             {"Selected", card.Selected}});
    }
    Json edges = Json::array();
    for (const app::WorkflowGraphLayout::Edge& edge : layout.Edges) {
        // Stays null for an edge without a route of its own. Otherwise each point becomes a pair,
        // so (10, 20) is printed as [10, 20].
        Json route = nullptr;
        if (edge.Route) {
            route = Json::array();
            for (const app::WorkflowGraphLayout::Point& point : *edge.Route) route.push_back(Json{point.X, point.Y});
        }
        edges.push_back(Json{{"From", RectJson(edge.From)},
                             {"To", RectJson(edge.To)},
                             {"Port", edge.Port},
                             {"Route", route},
                             {"Reference", edge.Reference}});
    }
    Json lanes = Json::array();
    for (const app::WorkflowGraphLayout::Rect& lane : layout.LaneRects) lanes.push_back(RectJson(lane));
    return Json{{"Scale", layout.Scale}, {"Width", layout.Width},   {"Height", layout.Height},
                {"Cards", cards},        {"Edges", edges},          {"Lanes", lanes},
                {"FocusStepId", layout.FocusStepId}};
}

} // namespace

Json PanelJson(const app::WorkflowViewModel& model) {
    // The crop step's values have always been printed among the model's own, after the stitch fine-tune's flag.
    const Json own = PropertiesOf(model, "", true);
    // The model's values are copied one by one so that the crop step's can be put in right after
    // CanFineTuneMosaicStep. They depend on that name: if the model no longer had it among its
    // panel properties, the crop values would be missing too.
    Json values = Json::object();
    for (const auto& [name, value] : own.items()) {
        values[name] = value;
        if (name == "CanFineTuneMosaicStep")
            values.update(PropertiesOf(model.Crop(), "", false));
    }
    // Some of these are printed at the panel's top level below and the others are left out
    // altogether. They are erased before the editors' values are merged, so an editor's value is
    // never removed here.
    for (const char* header :
         {"NodeTitle", "NodeKindText", "NodeWhy", "NodeStateText", "NodeNote", "HasNodeNote", "NodeOptional",
          "NodeEnabled", "NodeHasReview", "NodePause", "NodeCanPauseAfter", "NodePauseAfter"}) {
        values.erase(header);
    }
    // Merging overwrites, so an editor's value replaces one of the same name from the model or the
    // crop step.
    values.update(StepEditorValues(model));
    const Json denoise = PropertiesOf(*model.Editors().Denoise, "Denoise.", false);
    for (const auto& entry : denoise.items()) values[entry.key()] = entry.value();
    Json lists = Json::object();
    for (const char* name : {"ColorCalibrationModes", "SpccSensors", "SpccFilterProfiles", "SpccWhiteReferences",
                             "GradientMethods", "CropAspectNames"}) {
        // The model is asked first and then the editors in turn, until one knows the name; an
        // unknown property reads as an invalid variant. A list that nobody offers is printed as
        // null.
        QVariant list = model.property(name);
        for (const auto& [kind, editor] : model.Editors().All()) {
            if (!list.isValid())
                list = editor->property(name);
        }
        lists[name] = ValueJson(list);
    }
    const QString& editor = model.StepEditorKind();
    Json panel{{"NodeOptional", model.NodeOptional()},
                {"NodeEnabled", model.NodeEnabled()},
                {"NodeHasReview", model.NodeHasReview()},
                {"NodePause", model.NodePause()},
                {"NodeCanPauseAfter", model.NodeCanPauseAfter()},
                {"NodePauseAfter", model.NodePauseAfter()},
                {"CanEdit", model.CanEdit()},
                {"Editor", editor.isEmpty() ? Json(nullptr) : Json(Str(editor))},
                {"Values", values},
                {"Options", OptionsJson(model)},
                {"Lists", lists}};
    // The review's keys land beside the panel's own and would overwrite equal names, so the two
    // sets must stay distinct.
    panel.update(ReviewJson(model));
    return panel;
}

// Needs at least one argument, the command's name. An empty result means that the name, or its
// number of arguments, is none of those handled here: "set" with only a name gives nothing back
// instead of a usage error. The crop, review and graph commands are entered with any number of
// arguments and check them themselves.
std::optional<Json> RunPanelCommand(Session& session, app::WorkflowViewModel& model, const Arguments& args) {
    const std::string& name = args[0];
    if (name == "panel" && args.size() == 1) return PanelJson(model);
    if (name == "set" && args.size() == 3) return Set(session, model, args[1], args[2]);
    if (name == "reset" && args.size() == 2) return Reset(model, args[1]);
    if (name == "crop") return Crop(session, model, args);
    if (name == "review") return Review(session, model, args);
    if (name == "graph") return Graph(model, args);
    if (name == "update-preview" && args.size() == 1) {
        model.UpdatePreview();
        // The answer is built only after the wait, so it describes the renewed preview and not the
        // one before.
        AwaitReview(session, model);
        return ReviewJson(model);
    }
    if (name == "review-view" && args.size() == 6) {
        // Reports a visible part of the picture and its zoom, as the window would when its view
        // moves. The six arguments are the name, four rectangle values and the zoom, and all are
        // parsed before the model is told anything.
        model.ReviewViewChanged(QRectF(Number(args[1], "X"), Number(args[2], "Y"), Number(args[3], "W"),
                                       Number(args[4], "H")),
                                Number(args[5], "ZOOM"));
        AwaitReview(session, model);
        return ReviewJson(model);
    }
    return std::nullopt;
}

} // namespace halvorn::hvvm
