#include "Commands.h"

#include "viewmodels/MainViewModel.h"

#include <QMetaProperty>
#include <QStringList>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace halvorn::hvvm {
namespace {

struct FoundProperty {
    QObject* Holder;
    QMetaProperty Property;
};

std::optional<QMetaProperty> PropertyOf(const QObject& holder, const std::string& name) {
    const QMetaObject* meta = holder.metaObject();
    const int index = meta->indexOfProperty(name.c_str());
    return index < 0 ? std::nullopt : std::optional(meta->property(index));
}

// "Panel.Name" is the property of that panel model; a plain name is the main view model's own, else that of the
// panel model that holds it, so the names from before the panels still answer.
std::optional<FoundProperty> FindProperty(app::MainViewModel& vm, const std::string& name) {
    const auto dot = name.find('.');
    if (dot != std::string::npos) {
        const std::string panelName = name.substr(0, dot);
        for (const auto& panel : vm.Panels()) {
            if (panel.Name == panelName) {
                const auto property = PropertyOf(*panel.Model, name.substr(dot + 1));
                return property ? std::optional(FoundProperty{panel.Model, *property}) : std::nullopt;
            }
        }
        return std::nullopt;
    }
    if (const auto own = PropertyOf(vm, name)) {
        return FoundProperty{&vm, *own};
    }
    for (const auto& panel : vm.Panels()) {
        if (const auto property = PropertyOf(*panel.Model, name)) {
            return FoundProperty{panel.Model, *property};
        }
    }
    return std::nullopt;
}

QVariant ValueFor(const QMetaProperty& property, const std::string& text) {
    const QString value = QString::fromStdString(text);
    switch (property.metaType().id()) {
    case QMetaType::Bool:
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

// What get prints: numbers and lists as JSON, an object by its class, anything else as its text.
Json ReadableJson(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::QStringList: {
        Json items = Json::array();
        for (const auto& item : value.toStringList()) {
            items.push_back(item.toStdString());
        }
        return items;
    }
    default:
        if (value.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
            const QObject* object = value.value<QObject*>();
            return object != nullptr ? Json(object->metaObject()->className()) : Json(nullptr);
        }
        return JsonOf(value);
    }
}

} // namespace

Json RunSet(Session& session, const Arguments& args) {
    if (args.size() != 2) {
        throw std::invalid_argument("usage: hvvm set NAME VALUE");
    }
    const auto found = FindProperty(session.ViewModel, args[0]);
    if (!found || !found->Property.isWritable()) {
        throw std::invalid_argument("No property '" + args[0] + "' can be set.");
    }
    found->Property.write(found->Holder, ValueFor(found->Property, args[1]));
    session.Settle(); // the settings are saved at the end of the event-loop turn
    return Json{{"Name", args[0]}, {"Value", JsonOf(found->Property.read(found->Holder))}};
}

Json RunGet(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm get NAME");
    }
    const auto found = FindProperty(session.ViewModel, args[0]);
    if (!found) {
        throw std::invalid_argument("No property '" + args[0] + "'.");
    }
    session.Settle(); // construction's background work lands first
    return Json{{"Name", args[0]}, {"Value", ReadableJson(found->Property.read(found->Holder))}};
}

Json RunPanels(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm panels");
    }
    const QMetaObject* own = session.ViewModel.metaObject();
    Json panels = Json::array();
    panels.push_back({{"Name", "MainViewModel"}, {"Properties", own->propertyCount() - own->propertyOffset()}});
    for (const auto& panel : session.ViewModel.Panels()) {
        const QMetaObject* meta = panel.Model->metaObject();
        panels.push_back({{"Name", panel.Name}, {"Properties", meta->propertyCount() - meta->propertyOffset()}});
    }
    return Json{{"Panels", panels}};
}

} // namespace halvorn::hvvm
