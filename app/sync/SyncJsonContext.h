#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::app {

// Reads and writes every body exchanged with the observation-log service, in one profile: compact output, texts
// escaped to printable ASCII (" < > & ' + ` and everything outside ASCII as \uXXXX), every member written in the
// record's order (null included), keys matched exactly, unknown keys and the computed members skipped with their
// whole value, missing keys keeping the record's initial value. Floating-point members also accept the strings
// "NaN", "Infinity" and "-Infinity"; no other number is read from a string, and an integer has neither fraction nor
// exponent. A null where the member admits none fails the whole body (the four measurements of an equipment set
// read null as 0). The stateless functions may be called from any thread.
class SyncJsonContext {
public:
    // The record the body holds, or none for the literal null. Throws SyncJsonError.
    template <typename Record> static std::optional<Record> Read(std::string_view body);

    template <typename Record> static std::string Write(const Record& record);

    // The names of the records the profile knows ("TokenExchangeRequest", ...), for the command line.
    static std::vector<std::string_view> RecordNames();

    // The record of that name written compactly: a new record, or the body read as that record and written back
    // ("null" for the literal null). None when no record has that name; a body the profile refuses throws
    // SyncJsonError.
    static std::optional<std::string> WriteNamed(std::string_view name, const std::optional<std::string>& body);
};

} // namespace halvorn::app
