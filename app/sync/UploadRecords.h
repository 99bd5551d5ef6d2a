#pragma once

#include "sync/WireRecords.h"
#include "sync/WireValues.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::app {

// The service's contracts for uploads, staging and new catalogue entries, and a geocoder's place result. They have
// their JSON form here and no sender or reader: the program defines no request for them yet. Keys are spelled as
// the service spells them (the metadata records and "Checksum" in PascalCase).

// One frame's own metadata; every key is the member's name.
struct ImageMetaDataRecord {
    WireText FilePath{};
    WireText FilterName{};
    WireText ExposureStart{};
    WireText ExposureStartUTC{};
    std::optional<double> Duration{};
    WireText Binning{};
    std::optional<double> CameraTemp{};
    std::optional<double> CameraTargetTemp{};
    std::optional<std::int32_t> Gain{};
    std::optional<std::int32_t> Offset{};
    std::optional<double> ADUStDev{};
    std::optional<double> ADUMean{};
    std::optional<double> ADUMedian{};
    std::optional<std::int32_t> ADUMin{};
    std::optional<std::int32_t> ADUMax{};
    std::optional<double> GuidingRMS{};
    std::optional<double> GuidingRMSArcSec{};
    std::optional<double> GuidingRMSRA{};
    std::optional<double> GuidingRMSRAArcSec{};
    std::optional<double> GuidingRMSDEC{};
    std::optional<double> GuidingRMSDECArcSec{};
    WireText RotatorPosition{};
    WireText PierSide{};
    std::optional<std::int32_t> DetectedStars{};
    std::optional<double> HFR{};
    std::optional<double> HFRStDev{};
    WireText FWHM{};
    WireText Eccentricity{};
    std::optional<double> Airmass{};
    std::optional<std::int32_t> FocuserPosition{};
    std::optional<double> FocuserTemp{};
    WireText Rotation{};
    WireText MountRA{};
    WireText MountDec{};
    std::optional<std::int32_t> NAXIS1{};
    std::optional<std::int32_t> NAXIS2{};
    std::optional<double> XPIXSZ{};
    std::optional<double> YPIXSZ{};
};

// Target, optics, camera and site of a frame; every key is the member's name.
struct AcquisitionMetaDataRecord {
    WireText TargetName;
    WireText RACoordinates;
    WireText DECCoordinates;
    WireText TelescopeName;
    std::optional<double> FocalLength;
    std::optional<double> FocalRatio;
    WireText CameraName;
    std::optional<double> PixelSize;
    std::optional<std::int32_t> BitDepth;
    std::optional<double> ObserverLatitude;
    std::optional<double> ObserverLongitude;
    std::optional<double> ObserverElevation;
    std::optional<std::int32_t> ImageWidth;
    std::optional<std::int32_t> ImageHeight;
};

// Weather values; every key is the member's name.
struct WeatherRecord {
    std::optional<double> CloudCover;
    std::optional<double> DewPoint;
    std::optional<double> Humidity;
    std::optional<double> Pressure;
    std::optional<double> SkyBrightness;
    std::optional<double> SkyQuality;
    std::optional<double> SkyTemperature;
    std::optional<double> StarFWHM;
    std::optional<double> Temperature;
    std::optional<double> WindDirection;
    std::optional<double> WindGust;
    std::optional<double> WindSpeed;
};

// The upload body of one frame.
struct NinaUploadRequest {
    std::optional<ImageMetaDataRecord> ImageMetaData;             // "imageMetaDataRecord"
    std::optional<AcquisitionMetaDataRecord> AcquisitionMetaData; // "acquisitionMetaDataRecord"
    std::optional<WeatherRecord> Weather;                         // "weatherRecord"
    WireText Checksum;                                                  // "Checksum"
    std::optional<std::vector<WireText>> Labels;                        // "labels"
};

struct BulkUploadFailure {
    std::int32_t Index = 0; // "index"
    WireText Error;         // "error"
    WireText Message;       // "message"
};

struct BulkUploadResponse {
    bool Success = false;                                 // "success"
    WireText BatchId{};                                   // "batchId"
    std::int32_t Received = 0;                            // "received"
    std::int32_t Staged = 0;                              // "staged"
    std::int32_t Failed = 0;                              // "failed"
    std::optional<std::vector<std::optional<BulkUploadFailure>>> Failures{}; // "failures"
    WireText Error{};                                                        // "error"
    WireText Message{};                                                      // "message"
};

struct StagingProgressResponse {
    bool Success = false;              // "success"
    WireText BatchId;                  // "batchId"
    std::int64_t Total = 0;            // "total"
    std::optional<WireCounts> Counts;  // "counts"
    WireText Error;                    // "error"
    WireText Message;                  // "message"

    // Written as "Pending", "Processing", "Completed", "Failed", never read: the count under that state's
    // lower-case key (matched exactly), 0 without one.
    std::int64_t Pending() const { return CountOf("pending"); }
    std::int64_t Processing() const { return CountOf("processing"); }
    std::int64_t Completed() const { return CountOf("completed"); }
    std::int64_t FailedCount() const { return CountOf("failed"); }

private:
    std::int64_t CountOf(const std::string& state) const;
};

struct CreateLocationRequest {
    WireText Name = std::string{};        // "name"
    WireText Description = std::string{}; // "description"
    double Latitude = 0;                  // "latitude"
    double Longitude = 0;                 // "longitude"
    double Altitude = 0;                  // "altitude"
};

struct CreateLocationResponse {
    bool Success = false;            // "success"
    std::optional<Location> Site;    // "location"
    WireText Message;                // "message"
};

struct CreateEquipmentRequest {
    WireText Name;                              // "name", left out while null
    WireText Telescope = std::string{};         // "telescope"
    WireText Camera = std::string{};            // "camera"
    double TelescopeFocalLength = 0;            // "telescopeFocalLength"
    double PixelSize = 0;                       // "pixelSize"
    std::optional<double> SensorWidth;          // "sensorWidth", left out while null
};

struct CreateEquipmentResponse {
    bool Success = false;               // "success"
    std::optional<Equipment> Set;       // "equipment"
    WireText Message;                   // "message"
};

// One result of a place search by name at a geocoder.
struct NominatimPlace {
    WireText Lat = std::string{};         // "lat"
    WireText Lon = std::string{};         // "lon"
    WireText DisplayName = std::string{}; // "display_name"
};

} // namespace halvorn::app
