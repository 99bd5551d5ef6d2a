/*
 * Pins the JSON that is exchanged with the upload service by comparing serialised text, so key
 * spelling, key order and the choice between null and a left-out key all count. Records go out
 * through SyncJsonContext::Write and answers come in through Read, which reports a wrong type as
 * SyncJsonError.
 */
#include "sync/UploadRecords.h"

#include "sync/SyncJsonContext.h"
#include "sync/SyncJsonError.h"

#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

TEST(UploadRecords, CreateRequestsAreWrittenAsTheServiceReadsThem) {
    // An unset Name or SensorWidth is left out altogether, while an empty Name that was set is
    // written as "". Location fields are written even at their defaults.
    EXPECT_EQ(SyncJsonContext::Write(CreateEquipmentRequest{}),
              R"({"telescope":"","camera":"","telescopeFocalLength":0,"pixelSize":0})");
    EXPECT_EQ(SyncJsonContext::Write(CreateEquipmentRequest{.Name = "", .SensorWidth = 23.5}),
              R"({"name":"","telescope":"","camera":"","telescopeFocalLength":0,"pixelSize":0,"sensorWidth":23.5})");
    EXPECT_EQ(SyncJsonContext::Write(CreateLocationRequest{}),
              R"({"name":"","description":"","latitude":0,"longitude":0,"altitude":0})");
}

TEST(UploadRecords, TheUploadBodyNestsItsMetadataInPascalCase) {
    NinaUploadRequest upload;
    upload.ImageMetaData = ImageMetaDataRecord{.FilePath = "a.fits", .Gain = 100};
    upload.Checksum = "abc";
    const std::string text = SyncJsonContext::Write(upload);
    // The naming changes with the level: camel case for the outer keys except Checksum, Pascal
    // case inside the metadata record. Unset members appear as null here instead of being left
    // out.
    EXPECT_TRUE(text.starts_with(R"({"imageMetaDataRecord":{"FilePath":"a.fits","FilterName":null,)")) << text;
    EXPECT_NE(text.find(R"("Gain":100,"Offset":null)"), std::string::npos);
    EXPECT_TRUE(text.ends_with(R"("YPIXSZ":null},"acquisitionMetaDataRecord":null,"weatherRecord":null,)"
                               R"("Checksum":"abc","labels":null})"))
        << text;
}

TEST(UploadRecords, StagingCountsAreDerivedFromLowerCaseStates) {
    const auto none = SyncJsonContext::Read<StagingProgressResponse>(R"({"total":4})");
    EXPECT_EQ(none->Pending(), 0);
    // Only the lower-case keys inside counts are used. "Pending":9 is kept in the map but not
    // counted, and the top-level 7 and 8 are ignored, so Pending() is 0 and FailedCount() is 3.
    // Writing gives the derived numbers, not the ones received.
    const auto progress = SyncJsonContext::Read<StagingProgressResponse>(
        R"({"counts":{"Pending":9,"processing":2,"completed":1,"failed":3},"Pending":7,"Failed":8})");
    EXPECT_EQ(progress->Pending(), 0);
    EXPECT_EQ(progress->Processing(), 2);
    EXPECT_EQ(progress->Completed(), 1);
    EXPECT_EQ(progress->FailedCount(), 3);
    EXPECT_EQ(SyncJsonContext::Write(*progress),
              R"({"success":false,"batchId":null,"total":0,"counts":{"Pending":9,"processing":2,"completed":1,)"
              R"("failed":3},"error":null,"message":null,"Pending":0,"Processing":2,"Completed":1,"Failed":3})");
}

TEST(UploadRecords, BulkAnswersAndPlaces) {
    // An empty failure list is written as [] and an unset one as null, so the two stay
    // distinguishable.
    EXPECT_EQ(SyncJsonContext::Write(BulkUploadResponse{.Failures = std::vector<std::optional<BulkUploadFailure>>{}}),
              R"({"success":false,"batchId":null,"received":0,"staged":0,"failed":0,"failures":[],"error":null,)"
              R"("message":null})");
    EXPECT_NE(SyncJsonContext::Write(BulkUploadResponse{}).find(R"("failures":null)"), std::string::npos);
    const auto place = SyncJsonContext::Read<NominatimPlace>(R"({"lat":"51.5","lon":"-0.1"})");
    EXPECT_EQ(place->Lat, "51.5");
    EXPECT_EQ(place->DisplayName, "");
    // Coordinates are strings in this answer; a JSON number is refused, not converted.
    EXPECT_THROW(SyncJsonContext::Read<NominatimPlace>(R"({"lat":51.5})"), SyncJsonError);
    EXPECT_EQ(SyncJsonContext::WriteNamed("CreateLocationResponse", std::nullopt),
              R"({"success":false,"location":null,"message":null})");
}

} // namespace
} // namespace halvorn::app
