#pragma once

#include <cstddef>
#include <exception>
#include <string>

namespace halvorn {

// Why reading a file failed, worded to follow "could not be read: " in a sentence that names the file: the
// system's reason for a file system error of the C++ library ("No such file or directory", not "filesystem error:
// cannot open file: ... [path]"), and the message of any other error, cleaned as EchoedText cleans a value.
std::string FailureReason(const std::exception& error);

// A failure as a sentence of its own, cleaned as EchoedText cleans a value and cut at `limit` characters: a file
// system error of the C++ library names its file ("Could not use /a/b.png: Is a directory."), a stream's failure
// says a file could not be read (the stream library's own text names neither the file nor the cause), any other
// error is its message.
std::string FailureSentence(const std::exception& error, std::size_t limit);

} // namespace halvorn
