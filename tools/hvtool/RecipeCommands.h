#pragma once

#include "Commands.h"

#include <stop_token>

namespace halvorn::hvtool {

// `hvtool workflow suggest [--filters LETTERS] [--camera] [--dual-band] [--dual-band-sii] [--panels N]`: the
// workflows the recipes offer a target with those filters and providers, as a JSON array, recommended first.
int RecipeSuggest(Arguments args);

// `hvtool workflow RECIPE --inputs INPUTS.json --cache DIR [...] COMMAND [; COMMAND]...`: one offered recipe run on
// stack files, command by command, with `save FILE --target NAME` and `load FILE` for its settings file.
int RecipeWorkflow(Arguments args, std::stop_token stop);

} // namespace halvorn::hvtool
