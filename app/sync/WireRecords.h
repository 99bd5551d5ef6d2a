#pragma once

#include "sync/WireValues.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

// The bodies exchanged with the observation-log service. Each field's comment names its key in the body; the
// fields stand in the order the bodies hold them. Lists that the service may send as null, and record elements
// that may be null, are optional.

// The body of the token exchange: the one-time sign-in token for an API token.
struct TokenExchangeRequest {
    WireText Token = std::string{};                 // "token"
    WireText DeviceName = std::string{"Orbisk app"}; // "deviceName"; the exchange sets "Orbisk app on <host>"
    WireText InstallId;                              // "installId"
    WireText CodeVerifier;                           // "codeVerifier": the sign-in's proof key (ProofKey)
};

struct TokenExchangeResponse {
    WireText ApiToken;                    // "apiToken"; absent, null or empty: the exchange failed
    std::optional<std::int64_t> UserId;   // "userId"; read, not used
    WireText Username;                    // "username"; null signs in as "Orbisk user"
    WireText Email;                       // "email"; read, not used
    std::optional<WireDateTime> ExpiresAt; // "expiresAt"; read, not used
};

// One observing site of the account; its display text is its name.
struct Location {
    std::int64_t Id = 0;            // "id"
    WireText Name = std::string{};  // "name"
    WireText Description{};         // "description"
    double Latitude = 0;            // "latitude"; the three measures are passed through in the service's units
    double Longitude = 0;           // "longitude"
    double Altitude = 0;            // "altitude"

    std::string ToString() const;
};

struct LocationListResponse {
    bool Success = false; // "success"; not consulted
    std::optional<std::vector<std::optional<Location>>> Locations = std::vector<std::optional<Location>>{};
};

// One equipment set. The four measurements read null as 0 (the service sends null for a set not measured).
struct Equipment {
    std::int64_t Id = 0;    // "id"
    WireText Name{};        // "name"
    WireText Telescope{};   // "telescope"
    WireText Camera{};      // "camera"
    WireText Focuser{};     // "focuser"
    WireText FilterWheel{}; // "filterWheel"
    WireText Mount{};       // "mount"
    double FocalLength = 0; // "focalLength"
    double PixelSize = 0;   // "pixelSize"
    double SensorWidth = 0; // "sensorWidth"
    double SensorHeight = 0; // "sensorHeight"

    // Written as "DisplayName", never read: the name, else telescope and camera joined by " · ", else "".
    std::string DisplayName() const;
    std::string ToString() const { return DisplayName(); }
};

struct EquipmentListResponse {
    bool Success = false; // "success"; not consulted
    std::optional<std::vector<std::optional<Equipment>>> Equipments = std::vector<std::optional<Equipment>>{};
};

struct Project {
    std::int64_t Id = 0;                      // "id"; 0 marks a project the service does not hold yet
    WireText Name = std::string{};            // "name"
    WireText TargetName{};                    // "targetName"
    std::optional<double> Ra{};               // "ra"
    std::optional<double> Dec{};              // "dec"
    std::optional<std::int64_t> LocationId{}; // "locationId"
    std::optional<std::int64_t> EquipmentId{}; // "equipmentId"
    WireText Status{};                         // "status"
    bool Collaboration = false;               // "collaboration"; shown as " (shared)"
    bool Owned = false;                       // "owned"
    std::optional<double> TotalExposureTime{};                                        // "totalExposureTime"
    std::optional<std::vector<std::int64_t>> MosaicIds = std::vector<std::int64_t>{}; // "mosaicIds"
    std::optional<std::vector<std::int64_t>> PanelIds = std::vector<std::int64_t>{};  // "panelIds"
    std::optional<std::int64_t> FrameCount{};                                         // "frameCount"

    // Written as "IsMosaic" and "IsNew", never read.
    bool IsMosaic() const { return PanelIds && !PanelIds->empty(); }
    bool IsNew() const { return Id == 0; }
    std::string ToString() const;
};

struct ProjectListResponse {
    bool Success = false; // "success"; not consulted
    std::optional<std::vector<std::optional<Project>>> Projects = std::vector<std::optional<Project>>{};
};

struct QuotaCount {
    std::int64_t Used = 0;  // "used"
    std::int64_t Limit = 0; // "limit"
};

// The account's plan and its limits.
struct QuotaResponse {
    bool Success = false;                          // "success"
    WireText Tier;                                 // "tier"
    WireText TierDisplayName;                      // "tierDisplayName"
    std::optional<QuotaCount> Projects;            // "projects"
    std::optional<QuotaCount> Frames;              // "frames"
    std::optional<QuotaCount> FramesPerProject;    // "framesPerProject"
};

} // namespace halvorn::app
