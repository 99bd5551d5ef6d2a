#pragma once

#include "common/NumberCulture.h"

class QLocale;

namespace halvorn::app {

// The engine's number culture for the texts it writes (grading findings), taken from the user's locale.
NumberCulture LocaleCulture(const QLocale& locale);

} // namespace halvorn::app
