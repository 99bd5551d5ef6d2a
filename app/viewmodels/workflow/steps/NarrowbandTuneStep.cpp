/*
 * Holds the narrowband sliders' edits and double-click defaults: the named setters go through Set,
 * which changes one field in a copy of the record and leaves comparing, storing and signalling to
 * Edit.
 */
#include "viewmodels/workflow/steps/NarrowbandTuneStep.h"

#include <utility>

namespace halvorn::app {
namespace {

constexpr std::pair<const char*, double NarrowbandCombineOptions::*> Fields[] = {
    {"SmoothOiii", &NarrowbandCombineOptions::SmoothOiii},
    {"SmoothHa", &NarrowbandCombineOptions::SmoothHa},
    {"SmoothSii", &NarrowbandCombineOptions::SmoothSii},
    {"GainOiii", &NarrowbandCombineOptions::GainOiii},
    {"GainHa", &NarrowbandCombineOptions::GainHa},
    {"GainSii", &NarrowbandCombineOptions::GainSii},
    {"ChromaSmooth", &NarrowbandCombineOptions::ChromaSmooth},
};

} // namespace

void NarrowbandTuneStep::Load(const NarrowbandCombineOptions& options, bool sho) {
    // Set before Take, because its ValuesChanged also makes bindings read IsShoSmooth again.
    m_sho = sho;
    Take(m_options, options);
}

void NarrowbandTuneStep::Set(double NarrowbandCombineOptions::*field, double value) {
    NarrowbandCombineOptions edited = m_options;
    edited.*field = value;
    Edit(m_options, edited);
}

std::optional<double> NarrowbandTuneStep::DefaultOf(const QString& name) const {
    for (const auto& [key, field] : Fields) {
        // With no defaults set, even a listed name such as "GainHa" falls through to nullopt.
        if (m_defaults && name == QLatin1String(key)) {
            return *m_defaults.*field;
        }
    }
    return std::nullopt;
}

} // namespace halvorn::app
