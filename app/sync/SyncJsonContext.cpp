/*
 * Turns the service's records into JSON bodies and back, and lets a caller pick a record by its
 * name at run time. Read and Write hand over to ReadBody and WriteBody, which walk the record's
 * member list. The named side uses entries that each bind Read and Write to one record type behind
 * plain functions on strings. RecordNames and WriteNamed walk the same lists of entries in the
 * same order, so a name reported by one is found by the other.
 */
#include "sync/SyncJsonContext.h"

#include "sync/SyncJsonProfile.h"
#include "sync/SyncJsonRegistry.h"
#include "sync/WireRecordFields.h"

namespace halvorn::app {


template <typename Record> std::optional<Record> SyncJsonContext::Read(std::string_view body) {
    return syncjson::ReadBody<Record>(body);
}

template <typename Record> std::string SyncJsonContext::Write(const Record& record) {
    return syncjson::WriteBody(record);
}

// The template bodies are defined in this source file, so other translation units link against
// these instantiations. A record type that is instantiated nowhere still compiles at the caller
// and then fails to link. The record's SyncFields specialisation must be declared before this
// point.
template std::optional<TokenExchangeRequest> SyncJsonContext::Read<TokenExchangeRequest>(std::string_view);
template std::string SyncJsonContext::Write<TokenExchangeRequest>(const TokenExchangeRequest&);
template std::optional<TokenExchangeResponse> SyncJsonContext::Read<TokenExchangeResponse>(std::string_view);
template std::string SyncJsonContext::Write<TokenExchangeResponse>(const TokenExchangeResponse&);
template std::optional<Location> SyncJsonContext::Read<Location>(std::string_view);
template std::string SyncJsonContext::Write<Location>(const Location&);
template std::optional<LocationListResponse> SyncJsonContext::Read<LocationListResponse>(std::string_view);
template std::string SyncJsonContext::Write<LocationListResponse>(const LocationListResponse&);
template std::optional<Equipment> SyncJsonContext::Read<Equipment>(std::string_view);
template std::string SyncJsonContext::Write<Equipment>(const Equipment&);
template std::optional<EquipmentListResponse> SyncJsonContext::Read<EquipmentListResponse>(std::string_view);
template std::string SyncJsonContext::Write<EquipmentListResponse>(const EquipmentListResponse&);
template std::optional<Project> SyncJsonContext::Read<Project>(std::string_view);
template std::string SyncJsonContext::Write<Project>(const Project&);
template std::optional<ProjectListResponse> SyncJsonContext::Read<ProjectListResponse>(std::string_view);
template std::string SyncJsonContext::Write<ProjectListResponse>(const ProjectListResponse&);
template std::optional<QuotaCount> SyncJsonContext::Read<QuotaCount>(std::string_view);
template std::string SyncJsonContext::Write<QuotaCount>(const QuotaCount&);
template std::optional<QuotaResponse> SyncJsonContext::Read<QuotaResponse>(std::string_view);
template std::string SyncJsonContext::Write<QuotaResponse>(const QuotaResponse&);

const std::vector<SyncRecordEntry>& ExchangedRecordEntries() {
    // Built on the first call and initialised once even when threads race to make it. It lives
    // until the program ends, which lets SyncRecordLists hand out its address.
    static const std::vector<SyncRecordEntry> entries{
        SyncRecordEntry::Of<TokenExchangeRequest>("TokenExchangeRequest"),
        SyncRecordEntry::Of<TokenExchangeResponse>("TokenExchangeResponse"),
        SyncRecordEntry::Of<LocationListResponse>("LocationListResponse"),
        SyncRecordEntry::Of<Location>("Location"),
        SyncRecordEntry::Of<EquipmentListResponse>("EquipmentListResponse"),
        SyncRecordEntry::Of<Equipment>("Equipment"),
        SyncRecordEntry::Of<ProjectListResponse>("ProjectListResponse"),
        SyncRecordEntry::Of<Project>("Project"),
        SyncRecordEntry::Of<QuotaResponse>("QuotaResponse"),
        SyncRecordEntry::Of<QuotaCount>("QuotaCount"),
    };
    return entries;
}

std::vector<const std::vector<SyncRecordEntry>*> SyncRecordLists() {
    // The exchanged records come first, which fixes both the order RecordNames reports and the
    // order WriteNamed searches.
    return {&ExchangedRecordEntries(), &UploadRecordEntries()};
}

std::vector<std::string_view> SyncJsonContext::RecordNames() {
    std::vector<std::string_view> names;
    for (const auto* list : SyncRecordLists()) {
        for (const auto& entry : *list) {
            names.push_back(entry.Name);
        }
    }
    return names;
}

std::optional<std::string> SyncJsonContext::WriteNamed(std::string_view name,
                                                       const std::optional<std::string>& body) {
    for (const auto* list : SyncRecordLists()) {
        for (const auto& entry : *list) {
            // The match is exact, letter case included, and the first entry found ends the search.
            if (entry.Name == name) {
                // Only an absent body asks for a new record. An empty string counts as a body and
                // goes to RoundTrip, where a SyncJsonError is left to reach the caller.
                return body ? entry.RoundTrip(*body) : entry.WriteNew();
            }
        }
    }
    return std::nullopt;
}

} // namespace halvorn::app
