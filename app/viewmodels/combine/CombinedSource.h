#pragma once

#include "viewmodels/combine/CombineStacksViewModel.h"
#include "viewmodels/editor/EditorSource.h"

#include <string>

namespace halvorn::app {

// The editor's source for a colour picture combined from stack files: titled by its target (the result's, else
// the first file's name) and palette, described by the files and the combination's note, its sky solution the
// anchor file's. Moves nothing: the combined planes are copied, so the window's model may keep its result.
EditorSource EditorSourceFromFiles(const CombinedStacks& combined, const std::string& temporaryDirectory);

} // namespace halvorn::app
