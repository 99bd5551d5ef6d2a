#pragma once

#include <string>

namespace halvorn {

// A number as an outside program's option: the pattern "0.###" in the invariant culture (at most three decimals,
// a point, no trailing zeros, no grouping), so that 0.12345 is "0.123" and -0.25 is "-0.25" whatever the user's
// culture.
std::string CommandLineNumber(double value);

// A flag in a settings record's text form: "True" or "False".
const char* RecordFlag(bool value);

} // namespace halvorn
