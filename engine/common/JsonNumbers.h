#pragma once

#include <nlohmann/json_fwd.hpp>

namespace halvorn {

// Numbers in the program's stored JSON records. JSON has no NaN or infinities, so a non-finite double is written
// as the string "NaN", "Infinity" or "-Infinity" and read back from that form; finite doubles are plain numbers.

nlohmann::ordered_json JsonDouble(double value);

// A stored double: a JSON number or one of the three strings above. Anything else is a damaged record and throws
// InvalidDataException naming the value.
double ReadJsonDouble(const nlohmann::ordered_json& value);

// A stored 32-bit integer: a JSON integer within range. Anything else (a fraction, a string, a number beyond
// the range) throws InvalidDataException naming the value.
int ReadJsonInt(const nlohmann::ordered_json& value);

} // namespace halvorn
