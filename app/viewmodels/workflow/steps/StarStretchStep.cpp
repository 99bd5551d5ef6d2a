/*
 * Keeps the star stretch record behind the sliders: Load replaces it without raising Changed,
 * while Set edits a copy, so that Edit can compare it with the held record and stay silent when
 * nothing differs.
 */
#include "viewmodels/workflow/steps/StarStretchStep.h"

#include "workflow/recipes/ProcessSteps.h"

#include <utility>

namespace halvorn::app {
namespace {

// Pairs property names with record fields, whose names differ: "StarColorKeep" finds ColorKeep.
constexpr std::pair<const char*, double StarStretchOptions::*> Fields[] = {
    {"StarBrightness", &StarStretchOptions::Brightness},     {"StarSaturation", &StarStretchOptions::Saturation},
    {"StarTightness", &StarStretchOptions::Tightness},       {"StarColorKeep", &StarStretchOptions::ColorKeep},
    {"StarCoreSoftness", &StarStretchOptions::CoreSoftness}, {"StarStrength", &StarStretchOptions::Strength},
    {"StarHaloMagenta", &StarStretchOptions::HaloMagenta},
};

} // namespace

// Only the held record starts from the recipes; m_defaults stays empty, so DefaultOf answers
// nullopt until SetDefaults supplies a record.
StarStretchStep::StarStretchStep(QObject* parent)
    : StepEditorModel(parent), m_options(WorkflowRecipes::StarStretchDefaults()) {}

void StarStretchStep::Load(const StarStretchOptions& options) {
    Take(m_options, options);
}

void StarStretchStep::Set(double StarStretchOptions::*field, double value) {
    StarStretchOptions edited = m_options;
    edited.*field = value;
    Edit(m_options, edited);
}

std::optional<double> StarStretchStep::DefaultOf(const QString& name) const {
    for (const auto& [key, field] : Fields) {
        if (m_defaults && name == QLatin1String(key)) {
            return *m_defaults.*field;
        }
    }
    return std::nullopt;
}

} // namespace halvorn::app
