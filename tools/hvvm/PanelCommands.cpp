/*
 * Reads, sets and runs parts of the view model by name, using Qt's property metadata and command
 * lookup instead of code for each property. Text from the command line is converted to the type
 * the property declares, and values go back out as JSON. Commands that change something let the
 * event loop settle before they read the outcome. The panel listing also covers editor and
 * workflow models, and for these it needs just their static types, not live objects.
 */
#include "Commands.h"

#include "viewmodels/common/Command.h"
#include "viewmodels/editor/EditorViewModel.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/owner/PropertyLookup.h"
#include "viewmodels/workflow/WorkflowViewModel.h"

#include <QMetaProperty>
#include <QStringList>
#include <QVariantList>

#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>

namespace halvorn::hvvm {
namespace {

using app::FindProperty;

// The editor window's model and the parts its controls bind, by their types: no editor is open here.
struct EditorPart {
    const char* Name;
    // Points at a static meta-object, so it stays valid for the whole run and needs no instance.
    const QMetaObject* Meta;
};
// The listing walks this table in order, so a part that is not entered here does not appear in it.
const EditorPart EditorParts[] = {
    {"Editor", &app::EditorViewModel::staticMetaObject},
    {"Editor.Look", &app::EditorLookControls::staticMetaObject},
    {"Editor.Inspector", &app::EditorSidebar::staticMetaObject},
    {"Editor.Steps", &app::EditorSteps::staticMetaObject},
    {"Editor.View", &app::EditorView::staticMetaObject},
    {"Editor.CanvasTools", &app::EditorCanvasTools::staticMetaObject},
    {"Editor.Saving", &app::EditorSaveState::staticMetaObject},
    {"Editor.Denoise", &app::DenoiseSettings::staticMetaObject},
    {"Editor.Sharpen", &app::SharpenSettings::staticMetaObject},
    {"Editor.Frame", &app::EditorFrame::staticMetaObject},
    {"Editor.SkyNotes", &app::EditorSkyNotes::staticMetaObject},
    {"Editor.OutsideTools", &app::EditorOutsideTools::staticMetaObject},
    {"Editor.Gradient", &app::EditorGradient::staticMetaObject},
    {"Editor.Colour", &app::EditorColour::staticMetaObject},
    {"Editor.Stamp", &app::EditorStamp::staticMetaObject},
};

// The property's declared type chooses the conversion, and text that does not fit throws before
// anything is written. A type outside the three cases is refused rather than left to Qt's own
// conversion.
QVariant ValueFor(const QMetaProperty& property, const std::string& text) {
    const QString value = QString::fromStdString(text);
    switch (property.metaType().id()) {
    case QMetaType::Bool:
        // Just these two spellings count: "True", "1" and "yes" are refused.
        if (value == "true" || value == "false") {
            return value == "true";
        }
        throw std::invalid_argument("Property " + std::string(property.name()) + " takes true or false, not '" + text +
                                    "'.");
    case QMetaType::Double: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok || !std::isfinite(number)) {
            throw std::invalid_argument("Property " + std::string(property.name()) + " takes a number, not '" + text +
                                        "'.");
        }
        return number;
    }
    case QMetaType::QString:
        return value;
    default:
        throw std::invalid_argument("Property " + std::string(property.name()) + " cannot be set from text.");
    }
}

// Booleans and doubles keep their JSON type. Anything else goes out as its text, so an integer 5
// becomes the string "5", and a value Qt cannot turn into text becomes an empty string.
Json JsonOf(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Double:
        return value.toDouble();
    default:
        return value.toString().toStdString();
    }
}

// The commands whose parameter is an item of a list take its 0-based index on the command line.
std::optional<QVariant> ListItemParameter(app::MainViewModel& vm, const std::string& command, const std::string& text) {
    // Maps a command to the list property its parameter comes from. A further command with a list
    // item as parameter needs an entry here.
    static const std::map<std::string, std::string> ListOf{{"ShowWelcomeFeatureCommand", "WelcomeFeatures"}};
    const auto list = ListOf.find(command);
    if (list == ListOf.end()) {
        // No value means that the command is not in the table and the caller should pass the text
        // as it is. A bad index for a listed command throws instead.
        return std::nullopt;
    }
    const auto found = FindProperty(vm, list->second);
    // A list property that is not found counts as an empty list, so each index is then refused
    // below.
    const QVariantList items = found ? found->Property.read(found->Holder).toList() : QVariantList();
    bool ok = false;
    const int index = QString::fromStdString(text).toInt(&ok);
    // With three items, 0 to 2 pass, while 3, -1 and "x" throw. The check must come before
    // items[index], which does not tolerate an index out of range.
    if (!ok || index < 0 || index >= items.size()) {
        throw std::invalid_argument(command + " takes the index of an item of " + list->second + " (0 to " +
                                    std::to_string(items.size() - 1) + "), not '" + text + "'.");
    }
    return items[index];
}

} // namespace

Json RunSet(Session& session, const Arguments& args) {
    if (args.size() != 2) {
        throw std::invalid_argument("usage: hvvm set NAME VALUE");
    }
    const auto found = FindProperty(session.ViewModel, args[0]);
    // An unknown name and a read-only property get the same message.
    if (!found || !found->Property.isWritable()) {
        throw std::invalid_argument("No property '" + args[0] + "' can be set.");
    }
    // ValueFor runs first, so a value it refuses leaves the property untouched.
    found->Property.write(found->Holder, ValueFor(found->Property, args[1]));
    session.Settle(); // the settings are saved at the end of the event-loop turn
    // The value is read back from the property, so the answer shows what the view model holds now,
    // even if its setter adjusted the text that was given.
    return Json{{"Name", args[0]}, {"Value", JsonOf(found->Property.read(found->Holder))}};
}

Json RunGet(Session& session, const Arguments& args) {
    if (args.empty()) {
        throw std::invalid_argument("usage: hvvm get NAME...");
    }
    session.Settle(); // construction's background work lands first
    Json values = app::PropertiesJson(session.ViewModel, args);
    // One name answers with Name and Value, while several answer with one Values object keyed by
    // name. Callers have to expect both shapes.
    if (args.size() == 1) {
        return Json{{"Name", args[0]}, {"Value", values[args[0]]}};
    }
    return Json{{"Values", std::move(values)}};
}

Json RunCommand(Session& session, const Arguments& args) {
    if (args.empty() || args.size() > 2) {
        throw std::invalid_argument("usage: hvvm run NAME [PARAM]");
    }
    auto& vm = session.ViewModel;
    // The name is checked before the wait, so a wrong one fails quickly.
    app::Command* command = app::FindCommand(vm, args[0]);
    if (command == nullptr) {
        throw std::invalid_argument("No command '" + args[0] + "'.");
    }
    session.Settle();
    QVariant parameter;
    if (args.size() == 2) {
        // A listed command gets the item itself, any other gets the text as a QString. Without
        // PARAM the variant stays invalid, which is how a command can tell that no parameter came.
        parameter = ListItemParameter(vm, args[0], args[1]).value_or(QVariant(QString::fromStdString(args[1])));
    }
    // Taken before Run, since running can change the answer. It is reported and does not hold the
    // run back: Run is called either way.
    const bool couldRun = command->CanRun();
    command->Run(parameter);
    // The command may have started a scan, so Status and IsError are read after the scan has
    // ended.
    if (!session.WaitUntil([&] { return !vm.Scan()->IsBusy(); }, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm: the view model did not become idle");
    }
    session.Settle();
    return Json{{"Name", args[0]},
                {"CouldRun", couldRun},
                {"Status", vm.StatusBar()->Status().toStdString()},
                {"IsError", vm.StatusBar()->IsError()}};
}

Json RunDefault(Session& session, const Arguments& args) {
    if (args.empty()) {
        throw std::invalid_argument("usage: hvvm default NAME...");
    }
    Json defaults = Json::array();
    for (const auto& name : args) {
        const auto value = session.ViewModel.Defaults()->DefaultOf(QString::fromStdString(name));
        // A name without a default gives null and the loop goes on, so the answer has one entry
        // for each name, in the order given.
        defaults.push_back({{"Name", name}, {"Value", value ? Json(*value) : Json(nullptr)}});
    }
    return Json{{"Defaults", std::move(defaults)}};
}

Json RunPanels(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm panels");
    }
    const QMetaObject* own = session.ViewModel.metaObject();
    Json panels = Json::array();
    // propertyCount includes inherited properties and propertyOffset is the index of the first one
    // the class declares itself, so the difference counts its own. A direct QObject subclass with
    // 5 properties has count 6 and offset 1, because objectName is inherited, and 6 - 1 gives 5.
    panels.push_back({{"Name", "MainViewModel"}, {"Properties", own->propertyCount() - own->propertyOffset()}});
    for (const auto& panel : session.ViewModel.Panels()) {
        // Asks the live object, so the count is for the panel's actual class rather than for the
        // type of the Model pointer.
        const QMetaObject* meta = panel.Model->metaObject();
        panels.push_back({{"Name", panel.Name}, {"Properties", meta->propertyCount() - meta->propertyOffset()}});
    }
    for (const EditorPart& part : EditorParts) {
        panels.push_back({{"Name", part.Name}, {"Properties", part.Meta->propertyCount() - part.Meta->propertyOffset()}});
    }
    // The workflow window's model and its step kinds' editor models ("Workflow.<type>").
    const QMetaObject& workflow = app::WorkflowViewModel::staticMetaObject;
    panels.push_back(
        {{"Name", "WorkflowViewModel"}, {"Properties", workflow.propertyCount() - workflow.propertyOffset()}});
    for (const auto& [kind, meta] : app::WorkflowViewModel::StepEditorTypes()) {
        // className includes the namespaces. Section -1 after splitting at "::" is the last part,
        // so "a::b::Step" becomes "Step" and the entry is named "Workflow.Step".
        const std::string type = QString::fromLatin1(meta->className()).section(QStringLiteral("::"), -1).toStdString();
        panels.push_back(
            {{"Name", "Workflow." + type}, {"Properties", meta->propertyCount() - meta->propertyOffset()}});
    }
    return Json{{"Panels", panels}};
}

} // namespace halvorn::hvvm
