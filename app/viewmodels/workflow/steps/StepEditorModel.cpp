#include "viewmodels/workflow/steps/StepEditorModel.h"
