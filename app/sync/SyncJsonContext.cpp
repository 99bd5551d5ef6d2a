#include "sync/SyncJsonContext.h"

#include "sync/SyncJsonProfile.h"
#include "sync/SyncJsonRegistry.h"
#include "sync/WireRecords.h"

namespace halvorn::app {

namespace syncjson {

template <> struct SyncFields<TokenExchangeRequest> {
    using R = TokenExchangeRequest;
    static constexpr auto List() {
        return std::make_tuple(Stored<R, WireText>{"token", &R::Token},
                               Stored<R, WireText>{"deviceName", &R::DeviceName},
                               Stored<R, WireText>{"installId", &R::InstallId});
    }
};

template <> struct SyncFields<TokenExchangeResponse> {
    using R = TokenExchangeResponse;
    static constexpr auto List() {
        return std::make_tuple(Stored<R, WireText>{"apiToken", &R::ApiToken},
                               Stored<R, std::optional<std::int64_t>>{"userId", &R::UserId},
                               Stored<R, WireText>{"username", &R::Username},
                               Stored<R, WireText>{"email", &R::Email},
                               Stored<R, std::optional<WireDateTime>>{"expiresAt", &R::ExpiresAt});
    }
};

template <> struct SyncFields<Location> {
    using R = Location;
    static constexpr auto List() {
        return std::make_tuple(Stored<R, std::int64_t>{"id", &R::Id}, Stored<R, WireText>{"name", &R::Name},
                               Stored<R, WireText>{"description", &R::Description},
                               Stored<R, double>{"latitude", &R::Latitude},
                               Stored<R, double>{"longitude", &R::Longitude},
                               Stored<R, double>{"altitude", &R::Altitude});
    }
};

template <> struct SyncFields<LocationListResponse> {
    using R = LocationListResponse;
    static constexpr auto List() {
        return std::make_tuple(Stored<R, bool>{"success", &R::Success},
                               Stored<R, decltype(R::Locations)>{"locations", &R::Locations});
    }
};

template <> struct SyncFields<Equipment> {
    using R = Equipment;
    static constexpr auto List() {
        return std::make_tuple(
            Stored<R, std::int64_t>{"id", &R::Id}, Stored<R, WireText>{"name", &R::Name},
            Stored<R, WireText>{"telescope", &R::Telescope}, Stored<R, WireText>{"camera", &R::Camera},
            Stored<R, WireText>{"focuser", &R::Focuser}, Stored<R, WireText>{"filterWheel", &R::FilterWheel},
            Stored<R, WireText>{"mount", &R::Mount}, Stored<R, double>{"focalLength", &R::FocalLength, true},
            Stored<R, double>{"pixelSize", &R::PixelSize, true},
            Stored<R, double>{"sensorWidth", &R::SensorWidth, true},
            Stored<R, double>{"sensorHeight", &R::SensorHeight, true},
            Computed<R, std::string>{"DisplayName", &R::DisplayName});
    }
};

template <> struct SyncFields<EquipmentListResponse> {
    using R = EquipmentListResponse;
    static constexpr auto List() {
        return std::make_tuple(Stored<R, bool>{"success", &R::Success},
                               Stored<R, decltype(R::Equipments)>{"equipments", &R::Equipments});
    }
};

template <> struct SyncFields<Project> {
    using R = Project;
    static constexpr auto List() {
        return std::make_tuple(
            Stored<R, std::int64_t>{"id", &R::Id}, Stored<R, WireText>{"name", &R::Name},
            Stored<R, WireText>{"targetName", &R::TargetName}, Stored<R, std::optional<double>>{"ra", &R::Ra},
            Stored<R, std::optional<double>>{"dec", &R::Dec},
            Stored<R, std::optional<std::int64_t>>{"locationId", &R::LocationId},
            Stored<R, std::optional<std::int64_t>>{"equipmentId", &R::EquipmentId},
            Stored<R, WireText>{"status", &R::Status}, Stored<R, bool>{"collaboration", &R::Collaboration},
            Stored<R, bool>{"owned", &R::Owned},
            Stored<R, std::optional<double>>{"totalExposureTime", &R::TotalExposureTime},
            Stored<R, decltype(R::MosaicIds)>{"mosaicIds", &R::MosaicIds},
            Stored<R, decltype(R::PanelIds)>{"panelIds", &R::PanelIds},
            Stored<R, std::optional<std::int64_t>>{"frameCount", &R::FrameCount},
            Computed<R, bool>{"IsMosaic", &R::IsMosaic}, Computed<R, bool>{"IsNew", &R::IsNew});
    }
};

template <> struct SyncFields<ProjectListResponse> {
    using R = ProjectListResponse;
    static constexpr auto List() {
        return std::make_tuple(Stored<R, bool>{"success", &R::Success},
                               Stored<R, decltype(R::Projects)>{"projects", &R::Projects});
    }
};

template <> struct SyncFields<QuotaCount> {
    using R = QuotaCount;
    static constexpr auto List() {
        return std::make_tuple(Stored<R, std::int64_t>{"used", &R::Used}, Stored<R, std::int64_t>{"limit", &R::Limit});
    }
};

template <> struct SyncFields<QuotaResponse> {
    using R = QuotaResponse;
    static constexpr auto List() {
        return std::make_tuple(Stored<R, bool>{"success", &R::Success}, Stored<R, WireText>{"tier", &R::Tier},
                               Stored<R, WireText>{"tierDisplayName", &R::TierDisplayName},
                               Stored<R, std::optional<QuotaCount>>{"projects", &R::Projects},
                               Stored<R, std::optional<QuotaCount>>{"frames", &R::Frames},
                               Stored<R, std::optional<QuotaCount>>{"framesPerProject", &R::FramesPerProject});
    }
};

} // namespace syncjson

template <typename Record> std::optional<Record> SyncJsonContext::Read(std::string_view body) {
    return syncjson::ReadBody<Record>(body);
}

template <typename Record> std::string SyncJsonContext::Write(const Record& record) {
    return syncjson::WriteBody(record);
}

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
    return {&ExchangedRecordEntries()};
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
            if (entry.Name == name) {
                return body ? entry.RoundTrip(*body) : entry.WriteNew();
            }
        }
    }
    return std::nullopt;
}

} // namespace halvorn::app
