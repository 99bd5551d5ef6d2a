#pragma once

#include "workflow/graph/Workflow.h"

namespace halvorn {

class GaiaConeQuery;
class OutsideTools;
class PictureSolver;
class StepTools;
struct NumberCulture;

// What the steps of a recipe work with besides their pictures: the runner's view of the outside tools, the
// programs themselves, the user's number format for notes and option texts, the plate solver (may be none: no star
// database) and the sky catalogue of the colour calibration. Every step keeps references to them, so they must
// outlive the workflows built with them.
struct RecipeServices {
    const StepTools& Steps;
    const OutsideTools& Tools;
    const NumberCulture& Culture;
    const GaiaConeQuery& Catalogue;
    const PictureSolver* Solver = nullptr;
    // A lower bound for a picture's largest value when it is scaled for an outside tool (0 for none).
    double ReferencePeak = 0;
    // Receives faults of the program a step meets (may be empty).
    Workflow::InternalErrorLog InternalErrors;
};

} // namespace halvorn
