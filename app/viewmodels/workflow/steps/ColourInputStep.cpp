/*
 * Edits a copy of the colour input record and hands both to Edit.
 */
#include "viewmodels/workflow/steps/ColourInputStep.h"

namespace halvorn::app {

void ColourInputStep::SetColourMatchRgbSnr(bool value) {
    ColourInputOptions edited = m_options;
    edited.MatchRgbSnr = value;
    Edit(m_options, edited);
}

} // namespace halvorn::app
