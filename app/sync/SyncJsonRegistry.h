#pragma once

#include "sync/SyncJsonContext.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::app {

// One record of the service profile reachable by its name, for the command line's writing and reading back.
struct SyncRecordEntry {
    std::string_view Name;
    std::function<std::string()> WriteNew;
    std::function<std::string(const std::string&)> RoundTrip;

    template <typename Record> static SyncRecordEntry Of(std::string_view name) {
        return {name, [] { return SyncJsonContext::Write(Record{}); },
                [](const std::string& body) {
                    const auto record = SyncJsonContext::Read<Record>(body);
                    return record ? SyncJsonContext::Write(*record) : std::string("null");
                }};
    }
};

// The records that are exchanged with the service, and those defined for it and never sent.
const std::vector<SyncRecordEntry>& ExchangedRecordEntries();
const std::vector<SyncRecordEntry>& UploadRecordEntries();
std::vector<const std::vector<SyncRecordEntry>*> SyncRecordLists();

} // namespace halvorn::app
