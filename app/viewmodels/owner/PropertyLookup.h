#pragma once

#include <nlohmann/json.hpp>

#include <QMetaProperty>
#include <QObject>
#include <QVariant>

#include <optional>
#include <string>

namespace halvorn::app {

class Command;
class MainViewModel;

// View-model properties by name, for the tools and probes that read the window's state from outside: "Panel.Name"
// is the property of that panel model; a plain name is the main view model's own, else that of the panel model
// that holds it (the names are unique across the panels).
struct FoundProperty {
    QObject* Holder;
    QMetaProperty Property;
};

std::optional<FoundProperty> FindProperty(MainViewModel& viewModel, const std::string& name);

// A property's value as JSON: numbers, texts and booleans as themselves; a list as an array of its items, each
// record, row or gadget as an object of its properties; any other object by its class name.
nlohmann::ordered_json PropertyJson(const QVariant& value);

// The values of several properties, each under its name; an unknown name is refused with its name.
nlohmann::ordered_json PropertiesJson(MainViewModel& viewModel, const std::vector<std::string>& names);

// The scan's counters (MainViewModel::Counters) by their names.
nlohmann::ordered_json CountersJson(const MainViewModel& viewModel);

// A command property (its name ending in "Command") by name, as FindProperty finds it; nullptr for none.
Command* FindCommand(MainViewModel& viewModel, const std::string& name);

} // namespace halvorn::app
