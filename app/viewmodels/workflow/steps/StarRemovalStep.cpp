/*
 * Passes star removal's record through the base's Take and Edit.
 */
#include "viewmodels/workflow/steps/StarRemovalStep.h"

namespace halvorn::app {

void StarRemovalStep::Load(const StarRemovalOptions& options, bool canUnscreen) {
    // Set first: Take's ValuesChanged also announces CanUnscreen.
    m_canUnscreen = canUnscreen;
    Take(m_options, options);
}

void StarRemovalStep::SetStarUnscreen(bool value) {
    StarRemovalOptions edited = m_options;
    edited.Unscreen = value;
    Edit(m_options, edited);
}

} // namespace halvorn::app
