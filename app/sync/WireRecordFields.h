/*
 * Ties the record structs to their bodies at compile time: each SyncFields specialization returns
 * from List() a tuple whose entries pair a body key with a pointer to a member. A Stored entry
 * names a data member; a Computed entry names a const member function, so there is nothing a
 * reader could assign to. The tuple's order is the body's order, so moving an entry changes the
 * written text. An explicit specialization has to be declared before anything instantiates
 * SyncFields for its record.
 */
#pragma once

// The members of the records exchanged with the service, in body order, for the profile's reader and writer
// (SyncJsonProfile.h); the upload records nest two of them.

#include "sync/SyncJsonProfile.h"
#include "sync/WireRecords.h"

namespace halvorn::app {

namespace syncjson {

// The key is a string of its own, so renaming a C++ member leaves the body alone, while editing
// the string changes what the service receives.
template <> struct SyncFields<TokenExchangeRequest> {
    using R = TokenExchangeRequest;
    static constexpr auto List() {
        return std::make_tuple(Stored<R, WireText>{"token", &R::Token},
                               Stored<R, WireText>{"deviceName", &R::DeviceName},
                               Stored<R, WireText>{"installId", &R::InstallId},
                               Stored<R, WireText>{"codeVerifier", &R::CodeVerifier});
    }
};

// userId and expiresAt are optional, so an absent number can be told from 0 and an absent moment
// from an empty text.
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

// The id and the three measures are plain numbers and have no state for null; name and
// description, as WireText, do.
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

// decltype takes the list type from the record, so the entry follows when the member's type
// changes. Here it is an optional list of optional elements: a null list, an empty list and a list
// holding a null are three different values.
template <> struct SyncFields<LocationListResponse> {
    using R = LocationListResponse;
    static constexpr auto List() {
        return std::make_tuple(Stored<R, bool>{"success", &R::Success},
                               Stored<R, decltype(R::Locations)>{"locations", &R::Locations});
    }
};

// The four measurements carry an extra true, which the plain doubles of Location do not: it marks
// the numbers whose null reads as 0. DisplayName is derived from the name, telescope and camera,
// so changing one of these changes the written text as well.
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

// ra and dec are optional because 0 is a real coordinate and must not stand for a missing one. The
// two Computed flags come from stored members: a project with id 0 and panelIds [4, 5] is written
// with IsMosaic true and IsNew true.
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

// Both counts are plain integers, so a block that is present has numbers in both; absence is
// expressed one level up, in QuotaResponse.
template <> struct SyncFields<QuotaCount> {
    using R = QuotaCount;
    static constexpr auto List() {
        return std::make_tuple(Stored<R, std::int64_t>{"used", &R::Used}, Stored<R, std::int64_t>{"limit", &R::Limit});
    }
};

// Each limit block is optional as a whole, so "no figures for frames" stays distinct from "0 of 0
// frames used".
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

} // namespace halvorn::app
