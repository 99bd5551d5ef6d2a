#pragma once

#include <string>

namespace halvorn::hvtool {

// The JSON text of an --options value: the value itself when it is an object, else the text of the file it names,
// read as every settings file is (a regular file of at most 4 MiB; a FIFO or a device is refused unread).
std::string OptionsText(const std::string& given);

} // namespace halvorn::hvtool
