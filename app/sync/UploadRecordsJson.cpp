/*
 * Ties the upload, staging, catalogue and place records to their JSON keys and compiles their
 * reading and writing. Each SyncFields specialization lists key and member pairs;
 * SyncJsonContext's Read and Write hand the record type on to ReadBody and WriteBody, and the
 * explicit instantiations produce that code for each record. UploadRecordEntries then gathers the
 * same types under their names. A new record therefore needs a field list, a Read and Write pair
 * and a table entry, with the field list standing before the instantiations.
 */
#include "sync/UploadRecords.h"

#include "sync/SyncJsonContext.h"
#include "sync/SyncJsonProfile.h"
#include "sync/SyncJsonRegistry.h"
#include "sync/WireRecordFields.h"

namespace halvorn::app {

// Backs the four state getters of the staging answer. Absent counts and a state missing from them
// both give 0, so a caller who must tell these from a real zero has to look at Counts itself.
std::int64_t StagingProgressResponse::CountOf(const std::string& state) const {
    if (!Counts) {
        return 0;
    }
    // The comparison is exact, so a key "Pending" is passed over when "pending" is asked for. The
    // first match ends the search.
    for (const auto& [key, count] : *Counts) {
        if (key == state) {
            return count;
        }
    }
    return 0;
}

namespace syncjson {

// The quoted text is what appears in the JSON, and the member pointer says where the value lives.
// Renaming a member therefore leaves the format alone, while editing the text changes it. Several
// values that sound numeric, such as FWHM, Eccentricity, Rotation and RotatorPosition, are text
// here, and the type given to Stored has to follow the member's declaration.
template <> struct SyncFields<ImageMetaDataRecord> {
    using R = ImageMetaDataRecord;
    // A tuple rather than an array, because the entries have different types: text, optional
    // double and optional integer. The return type is deduced, so this body must be visible before
    // any code that uses the list.
    static constexpr auto List() {
        return std::make_tuple(
            Stored<R, WireText>{"FilePath", &R::FilePath},
            Stored<R, WireText>{"FilterName", &R::FilterName},
            Stored<R, WireText>{"ExposureStart", &R::ExposureStart},
            Stored<R, WireText>{"ExposureStartUTC", &R::ExposureStartUTC},
            Stored<R, std::optional<double>>{"Duration", &R::Duration},
            Stored<R, WireText>{"Binning", &R::Binning},
            Stored<R, std::optional<double>>{"CameraTemp", &R::CameraTemp},
            Stored<R, std::optional<double>>{"CameraTargetTemp", &R::CameraTargetTemp},
            Stored<R, std::optional<std::int32_t>>{"Gain", &R::Gain},
            Stored<R, std::optional<std::int32_t>>{"Offset", &R::Offset},
            Stored<R, std::optional<double>>{"ADUStDev", &R::ADUStDev},
            Stored<R, std::optional<double>>{"ADUMean", &R::ADUMean},
            Stored<R, std::optional<double>>{"ADUMedian", &R::ADUMedian},
            Stored<R, std::optional<std::int32_t>>{"ADUMin", &R::ADUMin},
            Stored<R, std::optional<std::int32_t>>{"ADUMax", &R::ADUMax},
            Stored<R, std::optional<double>>{"GuidingRMS", &R::GuidingRMS},
            Stored<R, std::optional<double>>{"GuidingRMSArcSec", &R::GuidingRMSArcSec},
            Stored<R, std::optional<double>>{"GuidingRMSRA", &R::GuidingRMSRA},
            Stored<R, std::optional<double>>{"GuidingRMSRAArcSec", &R::GuidingRMSRAArcSec},
            Stored<R, std::optional<double>>{"GuidingRMSDEC", &R::GuidingRMSDEC},
            Stored<R, std::optional<double>>{"GuidingRMSDECArcSec", &R::GuidingRMSDECArcSec},
            Stored<R, WireText>{"RotatorPosition", &R::RotatorPosition},
            Stored<R, WireText>{"PierSide", &R::PierSide},
            Stored<R, std::optional<std::int32_t>>{"DetectedStars", &R::DetectedStars},
            Stored<R, std::optional<double>>{"HFR", &R::HFR},
            Stored<R, std::optional<double>>{"HFRStDev", &R::HFRStDev},
            Stored<R, WireText>{"FWHM", &R::FWHM},
            Stored<R, WireText>{"Eccentricity", &R::Eccentricity},
            Stored<R, std::optional<double>>{"Airmass", &R::Airmass},
            Stored<R, std::optional<std::int32_t>>{"FocuserPosition", &R::FocuserPosition},
            Stored<R, std::optional<double>>{"FocuserTemp", &R::FocuserTemp},
            Stored<R, WireText>{"Rotation", &R::Rotation},
            Stored<R, WireText>{"MountRA", &R::MountRA},
            Stored<R, WireText>{"MountDec", &R::MountDec},
            Stored<R, std::optional<std::int32_t>>{"NAXIS1", &R::NAXIS1},
            Stored<R, std::optional<std::int32_t>>{"NAXIS2", &R::NAXIS2},
            Stored<R, std::optional<double>>{"XPIXSZ", &R::XPIXSZ},
            Stored<R, std::optional<double>>{"YPIXSZ", &R::YPIXSZ});
    }
};

// The target's coordinates are text, while the observer's latitude, longitude and elevation are
// optional numbers. Being optional, a number that is not known stays distinct from a real 0, such
// as a site at sea level.
template <> struct SyncFields<AcquisitionMetaDataRecord> {
    using R = AcquisitionMetaDataRecord;
    static constexpr auto List() {
        return std::make_tuple(
            Stored<R, WireText>{"TargetName", &R::TargetName},
            Stored<R, WireText>{"RACoordinates", &R::RACoordinates},
            Stored<R, WireText>{"DECCoordinates", &R::DECCoordinates},
            Stored<R, WireText>{"TelescopeName", &R::TelescopeName},
            Stored<R, std::optional<double>>{"FocalLength", &R::FocalLength},
            Stored<R, std::optional<double>>{"FocalRatio", &R::FocalRatio},
            Stored<R, WireText>{"CameraName", &R::CameraName},
            Stored<R, std::optional<double>>{"PixelSize", &R::PixelSize},
            Stored<R, std::optional<std::int32_t>>{"BitDepth", &R::BitDepth},
            Stored<R, std::optional<double>>{"ObserverLatitude", &R::ObserverLatitude},
            Stored<R, std::optional<double>>{"ObserverLongitude", &R::ObserverLongitude},
            Stored<R, std::optional<double>>{"ObserverElevation", &R::ObserverElevation},
            Stored<R, std::optional<std::int32_t>>{"ImageWidth", &R::ImageWidth},
            Stored<R, std::optional<std::int32_t>>{"ImageHeight", &R::ImageHeight});
    }
};

// All twelve entries have the same type, so a key paired with the wrong member, say "WindGust"
// with WindSpeed, would still compile. Check each pair by eye when editing.
template <> struct SyncFields<WeatherRecord> {
    using R = WeatherRecord;
    static constexpr auto List() {
        return std::make_tuple(
            Stored<R, std::optional<double>>{"CloudCover", &R::CloudCover},
            Stored<R, std::optional<double>>{"DewPoint", &R::DewPoint},
            Stored<R, std::optional<double>>{"Humidity", &R::Humidity},
            Stored<R, std::optional<double>>{"Pressure", &R::Pressure},
            Stored<R, std::optional<double>>{"SkyBrightness", &R::SkyBrightness},
            Stored<R, std::optional<double>>{"SkyQuality", &R::SkyQuality},
            Stored<R, std::optional<double>>{"SkyTemperature", &R::SkyTemperature},
            Stored<R, std::optional<double>>{"StarFWHM", &R::StarFWHM},
            Stored<R, std::optional<double>>{"Temperature", &R::Temperature},
            Stored<R, std::optional<double>>{"WindDirection", &R::WindDirection},
            Stored<R, std::optional<double>>{"WindGust", &R::WindGust},
            Stored<R, std::optional<double>>{"WindSpeed", &R::WindSpeed});
    }
};

// Keys and member names part ways here: ImageMetaData is written as "imageMetaDataRecord", and
// "Checksum" keeps its capital while "labels" does not. The three nested records are optional, so
// a frame can lack any of them, and their contents follow the lists above.
template <> struct SyncFields<NinaUploadRequest> {
    using R = NinaUploadRequest;
    static constexpr auto List() {
        // decltype takes the type of Labels from its declaration, an optional list of texts, so
        // the entry follows if that declaration changes.
        return std::make_tuple(
            Stored<R, std::optional<ImageMetaDataRecord>>{"imageMetaDataRecord", &R::ImageMetaData},
            Stored<R, std::optional<AcquisitionMetaDataRecord>>{"acquisitionMetaDataRecord",
                                                                &R::AcquisitionMetaData},
            Stored<R, std::optional<WeatherRecord>>{"weatherRecord", &R::Weather},
            Stored<R, WireText>{"Checksum", &R::Checksum}, Stored<R, decltype(R::Labels)>{"labels", &R::Labels});
    }
};

// The element type of "failures" in BulkUploadResponse. It also has its own Read and Write pair
// below, so a single failure can be handled alone.
template <> struct SyncFields<BulkUploadFailure> {
    using R = BulkUploadFailure;
    static constexpr auto List() {
        return std::make_tuple(Stored<R, std::int32_t>{"index", &R::Index}, Stored<R, WireText>{"error", &R::Error},
                               Stored<R, WireText>{"message", &R::Message});
    }
};

// Failures is an optional list of optional elements, so the record can tell a null list, an empty
// list and a null element apart. Code walking the list has to check both levels before it touches
// a failure.
template <> struct SyncFields<BulkUploadResponse> {
    using R = BulkUploadResponse;
    static constexpr auto List() {
        return std::make_tuple(Stored<R, bool>{"success", &R::Success}, Stored<R, WireText>{"batchId", &R::BatchId},
                               Stored<R, std::int32_t>{"received", &R::Received},
                               Stored<R, std::int32_t>{"staged", &R::Staged},
                               Stored<R, std::int32_t>{"failed", &R::Failed},
                               Stored<R, decltype(R::Failures)>{"failures", &R::Failures},
                               Stored<R, WireText>{"error", &R::Error}, Stored<R, WireText>{"message", &R::Message});
    }
};

// Stored entries point at data members; the Computed ones point at const getters that work their
// value out from Counts at the time of the call. With counts of {"pending": 3}, Pending gives 3
// and the other three give 0. The key "Failed" goes with FailedCount, the one getter whose name
// differs from its key.
template <> struct SyncFields<StagingProgressResponse> {
    using R = StagingProgressResponse;
    static constexpr auto List() {
        return std::make_tuple(
            Stored<R, bool>{"success", &R::Success}, Stored<R, WireText>{"batchId", &R::BatchId},
            Stored<R, std::int64_t>{"total", &R::Total}, Stored<R, std::optional<WireCounts>>{"counts", &R::Counts},
            Stored<R, WireText>{"error", &R::Error}, Stored<R, WireText>{"message", &R::Message},
            Computed<R, std::int64_t>{"Pending", &R::Pending}, Computed<R, std::int64_t>{"Processing", &R::Processing},
            Computed<R, std::int64_t>{"Completed", &R::Completed},
            Computed<R, std::int64_t>{"Failed", &R::FailedCount});
    }
};

// In a fresh request the two texts are empty rather than null and the three numbers are 0. The
// numbers are plain doubles, so the caller has to fill them in before writing; the record cannot
// show that one was left unset.
template <> struct SyncFields<CreateLocationRequest> {
    using R = CreateLocationRequest;
    static constexpr auto List() {
        return std::make_tuple(Stored<R, WireText>{"name", &R::Name},
                               Stored<R, WireText>{"description", &R::Description},
                               Stored<R, double>{"latitude", &R::Latitude},
                               Stored<R, double>{"longitude", &R::Longitude},
                               Stored<R, double>{"altitude", &R::Altitude});
    }
};

// The key "location" fills the member Site. It is optional, so an answer with only "success" and
// "message" still fits the record, and callers must check Site before using it.
template <> struct SyncFields<CreateLocationResponse> {
    using R = CreateLocationResponse;
    static constexpr auto List() {
        return std::make_tuple(Stored<R, bool>{"success", &R::Success},
                               Stored<R, std::optional<Location>>{"location", &R::Site},
                               Stored<R, WireText>{"message", &R::Message});
    }
};

// The extra arguments false, true stand on exactly the two entries that are left out while null. A
// request with neither Name nor SensorWidth set is thus written with four keys: telescope, camera,
// telescopeFocalLength and pixelSize. An empty name is not null and is still written.
template <> struct SyncFields<CreateEquipmentRequest> {
    using R = CreateEquipmentRequest;
    static constexpr auto List() {
        return std::make_tuple(Stored<R, WireText>{"name", &R::Name, false, true},
                               Stored<R, WireText>{"telescope", &R::Telescope},
                               Stored<R, WireText>{"camera", &R::Camera},
                               Stored<R, double>{"telescopeFocalLength", &R::TelescopeFocalLength},
                               Stored<R, double>{"pixelSize", &R::PixelSize},
                               Stored<R, std::optional<double>>{"sensorWidth", &R::SensorWidth, false, true});
    }
};

// The key "equipment" fills the member Set, which stays empty when the answer carries no
// equipment.
template <> struct SyncFields<CreateEquipmentResponse> {
    using R = CreateEquipmentResponse;
    static constexpr auto List() {
        return std::make_tuple(Stored<R, bool>{"success", &R::Success},
                               Stored<R, std::optional<Equipment>>{"equipment", &R::Set},
                               Stored<R, WireText>{"message", &R::Message});
    }
};

// Latitude and longitude are text here but doubles in CreateLocationRequest, so a found place has
// to be parsed before it can fill such a request.
template <> struct SyncFields<NominatimPlace> {
    using R = NominatimPlace;
    static constexpr auto List() {
        return std::make_tuple(Stored<R, WireText>{"lat", &R::Lat}, Stored<R, WireText>{"lon", &R::Lon},
                               Stored<R, WireText>{"display_name", &R::DisplayName});
    }
};

} // namespace syncjson

// The template body lives in this source file, so code elsewhere can link only against the types
// instantiated explicitly. The record type must be named at the call, since it appears only in the
// return type.
template <typename Record> std::optional<Record> SyncJsonContext::Read(std::string_view body) {
    return syncjson::ReadBody<Record>(body);
}

// Here the record type is deduced from the argument. The record is taken by const reference, which
// is why the getters behind Computed entries have to be const.
template <typename Record> std::string SyncJsonContext::Write(const Record& record) {
    return syncjson::WriteBody(record);
}

// Each pair makes the compiler emit Read and Write for one type. Without its pair a caller in
// another source file would compile and then fail to link. The pairs stand after all the field
// lists because a specialization has to be declared before the first use that would instantiate
// it.
template std::optional<ImageMetaDataRecord> SyncJsonContext::Read<ImageMetaDataRecord>(std::string_view);
template std::string SyncJsonContext::Write<ImageMetaDataRecord>(const ImageMetaDataRecord&);
template std::optional<AcquisitionMetaDataRecord> SyncJsonContext::Read<AcquisitionMetaDataRecord>(std::string_view);
template std::string SyncJsonContext::Write<AcquisitionMetaDataRecord>(const AcquisitionMetaDataRecord&);
template std::optional<WeatherRecord> SyncJsonContext::Read<WeatherRecord>(std::string_view);
template std::string SyncJsonContext::Write<WeatherRecord>(const WeatherRecord&);
template std::optional<NinaUploadRequest> SyncJsonContext::Read<NinaUploadRequest>(std::string_view);
template std::string SyncJsonContext::Write<NinaUploadRequest>(const NinaUploadRequest&);
template std::optional<BulkUploadFailure> SyncJsonContext::Read<BulkUploadFailure>(std::string_view);
template std::string SyncJsonContext::Write<BulkUploadFailure>(const BulkUploadFailure&);
template std::optional<BulkUploadResponse> SyncJsonContext::Read<BulkUploadResponse>(std::string_view);
template std::string SyncJsonContext::Write<BulkUploadResponse>(const BulkUploadResponse&);
// Reading and writing are not mirror images for this type. The four capitalised state keys are
// written but not taken back; after a read the getters work from "counts" again.
template std::optional<StagingProgressResponse> SyncJsonContext::Read<StagingProgressResponse>(std::string_view);
template std::string SyncJsonContext::Write<StagingProgressResponse>(const StagingProgressResponse&);
template std::optional<CreateLocationRequest> SyncJsonContext::Read<CreateLocationRequest>(std::string_view);
template std::string SyncJsonContext::Write<CreateLocationRequest>(const CreateLocationRequest&);
template std::optional<CreateLocationResponse> SyncJsonContext::Read<CreateLocationResponse>(std::string_view);
template std::string SyncJsonContext::Write<CreateLocationResponse>(const CreateLocationResponse&);
template std::optional<CreateEquipmentRequest> SyncJsonContext::Read<CreateEquipmentRequest>(std::string_view);
template std::string SyncJsonContext::Write<CreateEquipmentRequest>(const CreateEquipmentRequest&);
template std::optional<CreateEquipmentResponse> SyncJsonContext::Read<CreateEquipmentResponse>(std::string_view);
template std::string SyncJsonContext::Write<CreateEquipmentResponse>(const CreateEquipmentResponse&);
template std::optional<NominatimPlace> SyncJsonContext::Read<NominatimPlace>(std::string_view);
template std::string SyncJsonContext::Write<NominatimPlace>(const NominatimPlace&);
// The list needs a pair of its own, since instantiating the templates for one NominatimPlace does
// not cover a vector of them.
template std::optional<std::vector<NominatimPlace>> SyncJsonContext::Read<std::vector<NominatimPlace>>(
    std::string_view);
template std::string SyncJsonContext::Write<std::vector<NominatimPlace>>(const std::vector<NominatimPlace>&);

// The table is built on the first call, which the language makes thread-safe for a local static,
// and does not depend on the start-up order of other source files. The returned reference stays
// good until the program's statics are destroyed.
const std::vector<SyncRecordEntry>& UploadRecordEntries() {
    // The thirteen entries match the thirteen Read and Write pairs above: twelve records and the
    // list of places. The names are plain text, so renaming a type does not rename its entry, and
    // the list carries "[]" to keep it apart from the single place.
    static const std::vector<SyncRecordEntry> entries{
        SyncRecordEntry::Of<ImageMetaDataRecord>("ImageMetaDataRecord"),
        SyncRecordEntry::Of<AcquisitionMetaDataRecord>("AcquisitionMetaDataRecord"),
        SyncRecordEntry::Of<WeatherRecord>("WeatherRecord"),
        SyncRecordEntry::Of<NinaUploadRequest>("NinaUploadRequest"),
        SyncRecordEntry::Of<BulkUploadFailure>("BulkUploadFailure"),
        SyncRecordEntry::Of<BulkUploadResponse>("BulkUploadResponse"),
        SyncRecordEntry::Of<StagingProgressResponse>("StagingProgressResponse"),
        SyncRecordEntry::Of<CreateLocationRequest>("CreateLocationRequest"),
        SyncRecordEntry::Of<CreateLocationResponse>("CreateLocationResponse"),
        SyncRecordEntry::Of<CreateEquipmentRequest>("CreateEquipmentRequest"),
        SyncRecordEntry::Of<CreateEquipmentResponse>("CreateEquipmentResponse"),
        SyncRecordEntry::Of<NominatimPlace>("NominatimPlace"),
        // A place search answers with a JSON array of places.
        SyncRecordEntry::Of<std::vector<NominatimPlace>>("NominatimPlace[]"),
    };
    return entries;
}

} // namespace halvorn::app
