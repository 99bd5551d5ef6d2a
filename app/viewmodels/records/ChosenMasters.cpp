/*
 * Lays a stack's fixed masters over its plan, pairing each choice with the plan's field.
 */
#include "viewmodels/records/ChosenMasters.h"

#include <utility>

namespace halvorn::app {

ColourStackPlan WithMasters(ColourStackPlan plan, const std::optional<ChosenMasters>& masters) {
    if (masters) {
        const std::pair<const std::optional<ChosenMaster>*, std::optional<std::string>*> kinds[] = {
            {&masters->Dark, &plan.Dark}, {&masters->Flat, &plan.Flat}, {&masters->Bias, &plan.Bias},
            {&masters->DarkFlat, &plan.DarkFlat}};
        for (const auto& [chosen, planned] : kinds) {
            // A choice without a path clears the planned master; an absent choice leaves it alone.
            if (*chosen) *planned = (*chosen)->Path;
        }
    }
    return plan;
}

} // namespace halvorn::app
