/*
 * Looks up a slider's default by name, first in a fixed table and then panel by panel, stopping at
 * the first answer. DefaultValueOf wraps that lookup in a QVariant.
 */
#include "viewmodels/common/SliderDefaults.h"

#include <map>
#include <utility>

namespace halvorn::app {
namespace {

// The sliders whose default is no panel's setting.
const std::map<QString, double>& FixedDefaults() {
    static const std::map<QString, double> fixed{{"SkyTextScale", 1},
                                                 {"SkyDensity", 1},
                                                 {"SkyHorizon", 0.6},
                                                 {"SkyLabelBackground", 0.6},
                                                 {"BuildUpStretchValue", 0}};
    return fixed;
}

} // namespace

SliderDefaults::SliderDefaults(std::vector<const IDefaultValues*> panels, QObject* parent)
    : QObject(parent), m_panels(std::move(panels)) {}

std::optional<double> SliderDefaults::DefaultOf(const QString& name) const {
    // A name in the table never reaches the panels, so a panel's own value for "SkyHorizon" would
    // have no effect.
    if (const auto found = FixedDefaults().find(name); found != FixedDefaults().end()) {
        return found->second;
    }
    for (const IDefaultValues* panel : m_panels) {
        if (const auto value = panel->DefaultOf(name)) {
            return value;
        }
    }
    return std::nullopt;
}

QVariant SliderDefaults::DefaultValueOf(const QString& name) const {
    const auto value = DefaultOf(name);
    // Tests whether there is a value, not whether it is nonzero: "BuildUpStretchValue" gives a
    // valid 0.
    return value ? QVariant(*value) : QVariant();
}

} // namespace halvorn::app
