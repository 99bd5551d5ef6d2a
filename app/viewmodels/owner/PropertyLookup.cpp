/*
 * Resolves property names through Qt's meta-object system and turns the values into JSON.
 * FindProperty yields the holder and the property, and both the bulk reader and the command lookup
 * go through it. PropertyJson opens lists, maps, gadgets and item models and leaves the remaining
 * values to Plain. An object held directly by a property is written as its class name, while an
 * object inside a list or a model cell has its own properties written.
 */
#include "viewmodels/owner/PropertyLookup.h"

#include "services/NightVision.h"
#include "viewmodels/common/Command.h"
#include "viewmodels/owner/MainViewModel.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QMetaObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <stdexcept>

namespace halvorn::app {
namespace {

using Json = nlohmann::ordered_json;

// indexOfProperty also searches the base classes and gives -1 for an unknown name, which becomes
// an empty result here.
std::optional<QMetaProperty> PropertyOf(const QObject& holder, const std::string& name) {
    const QMetaObject* meta = holder.metaObject();
    const int index = meta->indexOfProperty(name.c_str());
    return index < 0 ? std::nullopt : std::optional(meta->property(index));
}

// Declared ahead because PropertiesOf calls it, while its own definition leads back to
// PropertiesOf through PropertyJson.
Json Plain(const QVariant& value);

// The properties of an object or a gadget, one level deep: objects inside are named by their class.
Json PropertiesOf(const QMetaObject& meta, const std::function<QVariant(const QMetaProperty&)>& read) {
    Json object = Json::object();
    // Starting at propertyOffset leaves out inherited properties. A class derived straight from
    // QObject with three properties of its own has offset 1 and count 4, so i runs from 1 to 3 and
    // objectName is skipped.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        object[property.name()] = Plain(read(property));
    }
    return object;
}

Json ObjectName(const QObject* object) {
    return object != nullptr ? Json(object->metaObject()->className()) : Json(nullptr);
}

// A value without reading into objects.
Json Plain(const QVariant& value) {
    const QMetaType type = value.metaType();
    switch (type.id()) {
    // An invalid QVariant, such as a model returns for a role it has no data for, becomes JSON
    // null.
    case QMetaType::UnknownType:
        return nullptr;
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // All four integer types are written through one signed 64-bit value.
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QStringList: {
        Json items = Json::array();
        for (const auto& item : value.toStringList()) {
            items.push_back(item.toStdString());
        }
        return items;
    }
    case QMetaType::QBrush:
        // A brush is told by its colour, "#RRGGBB" ("#AARRGGBB" when not opaque).
        return NightVision::Text(value.value<QBrush>().color()).toStdString();
    default:
        // Only the class name is written, or null for a null pointer; the object's properties are
        // not read from here.
        if (type.flags().testFlag(QMetaType::PointerToQObject)) {
            return ObjectName(value.value<QObject*>());
        }
        // PropertyJson deals with lists and maps before it falls back to this function, so handing
        // them over does not come straight back.
        if (type.flags().testFlag(QMetaType::IsGadget) || type.id() == QMetaType::QVariantList ||
            type.id() == QMetaType::QVariantMap) {
            return PropertyJson(value);
        }
        // Types that Qt cannot convert to text end up as an empty string.
        return value.toString().toStdString();
    }
}

// Unlike Plain, this reads the properties of an object, so that a list of rows shows its contents
// and not a repeated class name.
Json ItemJson(const QVariant& item) {
    if (item.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
        const QObject* object = item.value<QObject*>();
        if (object == nullptr) {
            return nullptr;
        }
        // The object's runtime class is asked, so a derived row lists the properties of its most
        // derived class only.
        return PropertiesOf(*object->metaObject(),
                            [object](const QMetaProperty& property) { return property.read(object); });
    }
    return PropertyJson(item);
}

} // namespace

std::optional<FoundProperty> FindProperty(MainViewModel& viewModel, const std::string& name) {
    // The name is cut at the first dot: "Scan.Status" looks for "Status" on the panel named
    // "Scan". Once a dot is present there is no fallback, so an unknown panel or property gives an
    // empty result.
    const auto dot = name.find('.');
    if (dot != std::string::npos) {
        const std::string panelName = name.substr(0, dot);
        for (const auto& panel : viewModel.Panels()) {
            if (panel.Name == panelName) {
                const auto property = PropertyOf(*panel.Model, name.substr(dot + 1));
                return property ? std::optional(FoundProperty{panel.Model, *property}) : std::nullopt;
            }
        }
        return std::nullopt;
    }
    // The view model's own properties win over the panels', and among the panels the first match
    // in the order of Panels() wins.
    if (const auto own = PropertyOf(viewModel, name)) {
        return FoundProperty{&viewModel, *own};
    }
    for (const auto& panel : viewModel.Panels()) {
        if (const auto property = PropertyOf(*panel.Model, name)) {
            return FoundProperty{panel.Model, *property};
        }
    }
    return std::nullopt;
}

Json PropertyJson(const QVariant& value) {
    const QMetaType type = value.metaType();
    if (type.id() == QMetaType::QVariantList) {
        Json items = Json::array();
        for (const QVariant& item : value.toList()) {
            items.push_back(ItemJson(item));
        }
        return items;
    }
    if (type.id() == QMetaType::QVariantMap) {
        Json object = Json::object();
        const QVariantMap map = value.toMap();
        for (auto entry = map.begin(); entry != map.end(); ++entry) {
            // Map values go through Plain, so an object stored in a map appears by its class name.
            // QVariantMap is sorted, so the keys come out in ascending order.
            object[entry.key().toStdString()] = Plain(entry.value());
        }
        return object;
    }
    if (type.flags().testFlag(QMetaType::IsGadget) && type.metaObject() != nullptr) {
        // The pointer reaches into the variant's own storage; it stays valid because the
        // properties are read before this call returns.
        const void* gadget = value.constData();
        return PropertiesOf(*type.metaObject(),
                            [gadget](const QMetaProperty& property) { return property.readOnGadget(gadget); });
    }
    // Only item models are opened here; any other object drops through to Plain and is written by
    // its class name.
    if (type.flags().testFlag(QMetaType::PointerToQObject)) {
        // A list model: its rows, each an object of its roles' values.
        if (const auto* model = qobject_cast<const QAbstractItemModel*>(value.value<QObject*>())) {
            Json rows = Json::array();
            const auto roles = model->roleNames();
            // Only column 0 of the top-level rows is read. The roles come from a hash, so the
            // order of the keys within a row is not fixed.
            for (int row = 0; row < model->rowCount(); ++row) {
                Json entry = Json::object();
                for (auto role = roles.begin(); role != roles.end(); ++role) {
                    const QVariant cell = model->data(model->index(row, 0), role.key());
                    entry[role.value().toStdString()] = cell.metaType().flags().testFlag(QMetaType::PointerToQObject)
                                                            ? ItemJson(cell)
                                                            : Plain(cell);
                }
                rows.push_back(std::move(entry));
            }
            return rows;
        }
    }
    return Plain(value);
}

Json PropertiesJson(MainViewModel& viewModel, const std::vector<std::string>& names) {
    Json values = Json::object();
    for (const auto& name : names) {
        const auto found = FindProperty(viewModel, name);
        if (!found) {
            // The first unknown name ends the call, and the values already read are discarded with
            // it.
            throw std::invalid_argument("No property '" + name + "'.");
        }
        values[name] = PropertyJson(found->Property.read(found->Holder));
    }
    return values;
}

Json CountersJson(const MainViewModel& viewModel) {
    // ScanRuns dereferences the scan family without a null test, so the owner must have built it
    // before the counters are read.
    const auto& counters = viewModel.ScanRuns().Counters();
    // The JSON library makes an object of a braced list whose elements are all pairs beginning
    // with a string.
    return {{"DrainTicks", counters.DrainTicks},
            {"MaxRowsPerTick", counters.MaxRowsPerTick},
            {"FilesRead", counters.FilesRead},
            {"FromStore", counters.FromStore},
            {"VerdictPassesStarted", counters.VerdictPassesStarted},
            {"VerdictPassesPublished", counters.VerdictPassesPublished}};
}

Command* FindCommand(MainViewModel& viewModel, const std::string& name) {
    const auto found = FindProperty(viewModel, name);
    // The suffix is tested on the name as given, with or without a panel prefix. A property that
    // has the suffix but holds something else still gives nullptr through qobject_cast.
    if (!found || !name.ends_with("Command")) {
        return nullptr;
    }
    return qobject_cast<Command*>(found->Property.read(found->Holder).value<QObject*>());
}

} // namespace halvorn::app
