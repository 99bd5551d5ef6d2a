/*
 * Turns a slider's edit into a whole new blend record and finds a slider's default by its property
 * name.
 */
#include "viewmodels/workflow/steps/BlendStep.h"

#include <utility>

namespace halvorn::app {
namespace {

// DefaultOf compares these keys exactly; a slider without a row here has no default.
constexpr std::pair<const char*, double HaBlendOptions::*> Fields[] = {
    {"BlendRed", &HaBlendOptions::RedAmount},       {"BlendLuminance", &HaBlendOptions::LuminanceAmount},
    {"BlendThreshold", &HaBlendOptions::Threshold}, {"BlendContinuum", &HaBlendOptions::ContinuumScale},
    {"BlendBalmer", &HaBlendOptions::BalmerBlue},   {"BlendSmoothing", &HaBlendOptions::Smoothing},
    {"BlendOiii", &HaBlendOptions::OiiiAmount},
};

} // namespace

void BlendStep::Load(const HaBlendOptions& options, bool hasOiii) {
    // Stored before Take because BlendHasOiii shares ValuesChanged with the sliders.
    m_hasOiii = hasOiii;
    Take(m_options, options);
}

void BlendStep::Set(double HaBlendOptions::*field, double value) {
    // A copy, so that Edit gets both the old record and the new one.
    HaBlendOptions edited = m_options;
    edited.*field = value;
    Edit(m_options, edited);
}

std::optional<double> BlendStep::DefaultOf(const QString& name) const {
    for (const auto& [key, field] : Fields) {
        // Without a defaults record even "BlendRed" yields none.
        if (m_defaults && name == QLatin1String(key)) {
            return *m_defaults.*field;
        }
    }
    return std::nullopt;
}

} // namespace halvorn::app
