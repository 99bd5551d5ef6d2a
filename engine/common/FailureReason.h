#pragma once

#include <exception>
#include <string>

namespace halvorn {

// Why reading a file failed, worded to follow "could not be read: " in a sentence that names the file: the
// system's reason for a file system error of the C++ library ("No such file or directory", not "filesystem error:
// cannot open file: ... [path]"), and the message of any other error, cleaned as EchoedText cleans a value.
std::string FailureReason(const std::exception& error);

} // namespace halvorn
