#pragma once

#include "WorkflowGraph.h"
#include "common/NumberCulture.h"
#include "process/GaiaConeQuery.h"
#include "process/tools/OutsideTools.h"
#include "workflow/recipes/RecipeServices.h"
#include "workflow/recipes/WorkflowInputs.h"

#include <string>

namespace halvorn::testing {

// The services a recipe's steps get in the tests: outside tools found nowhere, the invariant culture, no plate
// solver and a catalogue whose one address refuses every connection (so calibration falls back to the stellar
// locus at once).
struct RecipeFixture {
    FakeStepTools Steps;
    OutsideTools Tools{ProgramSearchRoots{}};
    GaiaConeQuery Catalogue{GaiaConeQuery::Options{.Hosts = {"http://127.0.0.1:9"}, .DataFolder = std::nullopt}};
    RecipeServices Services{.Steps = Steps,
                            .Tools = Tools,
                            .Culture = NumberCulture::Invariant(),
                            .Catalogue = Catalogue,
                            .Solver = nullptr,
                            .ReferencePeak = 0,
                            .InternalErrors = {}};

    // Providers that are all present (and fail when called): the recipes only look at which exist.
    static WorkflowInputs AllInputs(int panelCount);
};

// One line per step: id, kind, tool, title, inputs (port=step:port), flags, review and options text; then the
// workflow's identity. What the golden dumps and the soundness checks compare.
std::string DumpGraph(const Workflow& workflow);

} // namespace halvorn::testing
