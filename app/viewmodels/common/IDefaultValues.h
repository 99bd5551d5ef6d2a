#pragma once

#include <QString>

#include <optional>

namespace halvorn::app {

// A view model that can name the value a slider bound to one of its properties goes back to (SliderReset).
class IDefaultValues {
public:
    virtual ~IDefaultValues() = default;
    // The default of the property of that name, or none for a property without one.
    virtual std::optional<double> DefaultOf(const QString& name) const = 0;
};

} // namespace halvorn::app
