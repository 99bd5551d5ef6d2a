/*
 * Pins down how SyncJsonContext turns JSON bodies into wire records and records back into text.
 * Read gives no record for a top-level null, fills missing keys with initial values and throws
 * SyncJsonError for a body it refuses, naming the path of the offending value. Write produces
 * compact text in a fixed key order, with computed members last. WriteNamed chooses the record
 * type by a name given at run time and combines both directions.
 */
#include "sync/SyncJsonContext.h"

#include "sync/SyncJsonError.h"
#include "sync/WireRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace halvorn::app {
namespace {

// Reads a body that must yield a record. An EXPECT is used because ASSERT needs a void function;
// after a failure the caller goes on with a default record instead of dereferencing nothing. A
// SyncJsonError passes through to the caller.
template <typename Record> Record ReadOk(const std::string& body) {
    const auto record = SyncJsonContext::Read<Record>(body);
    EXPECT_TRUE(record.has_value()) << body;
    return record.value_or(Record{});
}

// Three cases stay distinct: a null body gives no record, a missing key keeps the initial empty
// list, and an explicit null clears the optional list.
TEST(SyncJsonContext, NullGivesNoRecordAndEmptyObjectGivesInitialValues) {
    EXPECT_FALSE(SyncJsonContext::Read<LocationListResponse>("  null ").has_value());
    const auto empty = ReadOk<LocationListResponse>("{}");
    EXPECT_FALSE(empty.Success);
    ASSERT_TRUE(empty.Locations.has_value());
    EXPECT_TRUE(empty.Locations->empty());
    EXPECT_FALSE(ReadOk<LocationListResponse>(R"({"locations":null})").Locations.has_value());
}

// Bodies that the profile refuses as a whole, with the path the message must name.
TEST(SyncJsonContext, RefusesBodiesOutsideTheProfile) {
    struct Case {
        const char* Body;
        const char* Path; // a part of the message, or "" for a refusal of the text itself
    };
    // Numbers in quotes are refused, and the lower-case "nan" is not the accepted spelling "NaN".
    // An integer member takes neither a fraction nor an exponent, even where the value is whole,
    // as in 5.0 or 1e3. The id 9223372036854775808 is one more than a signed 64-bit integer can
    // hold. Text after the first value, a trailing comma and a comment count as invalid JSON.
    const Case cases[] = {
        {R"({"locations":[{"latitude":"nan"}]})", "$.locations[0].latitude"},
        {R"({"locations":[{"latitude":"12.5"}]})", "$.locations[0].latitude"},
        {R"({"locations":[{"latitude":null}]})", "$.locations[0].latitude"},
        {R"({"locations":[{"id":5.0}]})", "$.locations[0].id"},
        {R"({"locations":[{"id":1e3}]})", "$.locations[0].id"},
        {R"({"locations":[{"id":"5"}]})", "$.locations[0].id"},
        {R"({"locations":[{"id":9223372036854775808}]})", "$.locations[0].id"},
        {R"({"success":null})", "$.success"},
        {R"({"success":1})", "$.success"},
        {R"({"locations":[{"name":3}]})", "$.locations[0].name"},
        {R"({"locations":{}})", "$.locations"},
        {R"([])", "$"},
        {R"("text")", "$"},
        {"", "not valid JSON"},
        {"{} {}", "not valid JSON"},
        {R"({"success":true,})", "not valid JSON"},
        {"{/* note */}", "not valid JSON"},
        {"not json", "not valid JSON"},
    };
    for (const auto& c : cases) {
        try {
            SyncJsonContext::Read<LocationListResponse>(c.Body);
            // Reached only when Read returns without throwing, which means a body was accepted
            // that should have been refused.
            ADD_FAILURE() << "read: " << c.Body;
        } catch (const SyncJsonError& error) {
            EXPECT_NE(std::string(error.what()).find(c.Path), std::string::npos) << c.Body << ": " << error.what();
        }
    }
}

TEST(SyncJsonContext, NestingIsRefusedBeyondSixtyFourLevels) {
    // The object is one level and the arrays add depth - 1, so nested(64) has 1 + 63 = 64 levels.
    // The key "x" is unknown to Location, which shows that the limit also covers content that is
    // skipped.
    const auto nested = [](int depth) {
        return R"({"x":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    };
    EXPECT_NO_THROW(SyncJsonContext::Read<Location>(nested(64)));
    EXPECT_THROW(SyncJsonContext::Read<Location>(nested(65)), SyncJsonError);
}

TEST(SyncJsonContext, ReadsNumbersByTheirKinds) {
    const auto list = ReadOk<LocationListResponse>(
        R"({"locations":[{"id":5,"latitude":"NaN","longitude":"-Infinity","altitude":1E3}]})");
    ASSERT_EQ(list.Locations->size(), 1u);
    const Location& site = *list.Locations->front();
    EXPECT_EQ(site.Id, 5);
    // NaN never equals itself, so it needs isnan, whereas infinity can be compared directly.
    EXPECT_TRUE(std::isnan(site.Latitude));
    EXPECT_EQ(site.Longitude, -INFINITY);
    EXPECT_EQ(site.Altitude, 1000.0);

    // Null handling depends on the member: focalLength falls back to 0, a latitude refuses null,
    // and the optional ra becomes empty. The text "NaN" is accepted for ra but refused for
    // focalLength.
    EXPECT_EQ(ReadOk<Equipment>(R"({"focalLength":null,"pixelSize":3.76})").FocalLength, 0.0);
    EXPECT_EQ(ReadOk<Equipment>(R"({"pixelSize":3.76})").PixelSize, 3.76);
    EXPECT_THROW(SyncJsonContext::Read<Equipment>(R"({"focalLength":"NaN"})"), SyncJsonError);
    EXPECT_THROW(SyncJsonContext::Read<Equipment>(R"({"focalLength":"7"})"), SyncJsonError);
    EXPECT_FALSE(ReadOk<Project>(R"({"ra":null})").Ra.has_value());
    EXPECT_TRUE(std::isnan(*ReadOk<Project>(R"({"ra":"NaN"})").Ra));
}

TEST(SyncJsonContext, SkipsKeysOfAnotherCaseUnknownKeysAndComputedMembers) {
    // Keys match by exact case, so "ID":4 is skipped and "id":2 counts. Skipped values may be
    // nested to several levels and still leave the rest readable.
    const auto site = ReadOk<Location>(R"({"Name":"x","ID":4,"extra":{"a":[1,{"b":null}]},"more":[[]],"id":2})");
    EXPECT_EQ(site.Name, "");
    EXPECT_EQ(site.Id, 2);
    EXPECT_EQ(ReadOk<Equipment>(R"({"DisplayName":"shown","name":null})").DisplayName(), "");
    EXPECT_FALSE(ReadOk<Project>(R"({"IsMosaic":true})").IsMosaic());
    // The value of a computed key is not even checked for its type; IsNew follows from the id,
    // here 3.
    EXPECT_FALSE(ReadOk<Project>(R"({"IsMosaic":true,"IsNew":"not a flag","id":3})").IsNew());
}

TEST(SyncJsonContext, MosaicAndNewProjects) {
    EXPECT_TRUE(ReadOk<Project>(R"({"panelIds":[7]})").IsMosaic());
    EXPECT_FALSE(ReadOk<Project>(R"({"panelIds":[]})").IsMosaic());
    // Only panelIds decides: one entry is enough, while an empty or null list gives false whatever
    // mosaicIds holds.
    EXPECT_FALSE(ReadOk<Project>(R"({"panelIds":null,"mosaicIds":[4]})").IsMosaic());
    EXPECT_TRUE(ReadOk<Project>(R"({"id":0})").IsNew());
    // A missing id keeps its initial 0, which marks a project as new.
    EXPECT_TRUE(ReadOk<Project>("{}").IsNew());
    EXPECT_FALSE(ReadOk<Project>(R"({"id":9})").IsNew());
}

TEST(SyncJsonContext, DisplayTexts) {
    struct Case {
        const char* Body;
        std::string Text;
    };
    // A name that is null, empty or only spaces gives way to telescope and camera, joined by a
    // middle dot. A blank part is dropped together with the separator, so a camera alone stands
    // without a dot.
    const Case equipment[] = {
        {R"({"name":"  ","telescope":"RedCat 51","camera":"ASI2600"})", "RedCat 51 \u00B7 ASI2600"},
        {R"({"camera":"ASI2600"})", "ASI2600"},
        {R"({"name":"","telescope":" ","camera":null})", ""},
        {R"({"name":"Travel rig","telescope":"RedCat 51","camera":"ASI2600"})", "Travel rig"},
    };
    for (const auto& c : equipment) {
        EXPECT_EQ(ReadOk<Equipment>(c.Body).ToString(), c.Text) << c.Body;
    }
    EXPECT_EQ(ReadOk<Project>(R"({"name":"M31","collaboration":true})").ToString(), "M31 (shared)");
    EXPECT_EQ(ReadOk<Project>(R"({"name":"M31"})").ToString(), "M31");
    EXPECT_EQ(ReadOk<Location>(R"({"name":"Backyard"})").ToString(), "Backyard");
}

TEST(SyncJsonContext, WritesTheExchangeRequestCompactlyInKeyOrder) {
    // The sign-in's proof ("codeVerifier") follows the three members the service has always read.
    EXPECT_EQ(SyncJsonContext::Write(TokenExchangeRequest{}),
              R"({"token":"","deviceName":"Orbisk app","installId":null,"codeVerifier":null})");
    const TokenExchangeRequest request{
        .Token = "ab+c", .DeviceName = "Orbisk app on caf\u00E9<1>", .InstallId = "0f", .CodeVerifier = "v-_1"};
    EXPECT_EQ(SyncJsonContext::Write(request), R"({"token":"ab\u002Bc","deviceName":"Orbisk app on caf\u00E9\u003C1\u003E",)"
                                               R"("installId":"0f","codeVerifier":"v-_1"})");
}

TEST(SyncJsonContext, WritesEveryMemberIncludingTheComputedOnes) {
    EXPECT_EQ(SyncJsonContext::Write(Equipment{.Telescope = "A", .Camera = "B", .FocalLength = 250}),
              R"({"id":0,"name":null,"telescope":"A","camera":"B","focuser":null,"filterWheel":null,"mount":null,)"
              R"("focalLength":250,"pixelSize":0,"sensorWidth":0,"sensorHeight":0,"DisplayName":"A \u00B7 B"})");
    // The computed flags follow from the record: two panel ids make IsMosaic true, and id 3 makes
    // IsNew false.
    EXPECT_EQ(SyncJsonContext::Write(Project{.Id = 3, .PanelIds = std::vector<std::int64_t>{1, 2}}),
              R"({"id":3,"name":"","targetName":null,"ra":null,"dec":null,"locationId":null,"equipmentId":null,)"
              R"("status":null,"collaboration":false,"owned":false,"totalExposureTime":null,"mosaicIds":[],)"
              R"("panelIds":[1,2],"frameCount":null,"IsMosaic":true,"IsNew":false})");
    // NaN has no JSON number, so it is written as a string that Read accepts again. The exponent
    // gets a capital E and at least two digits, and a whole double has no decimal point.
    EXPECT_EQ(SyncJsonContext::Write(Location{.Latitude = NAN, .Longitude = 1e-7}),
              R"({"id":0,"name":"","description":null,"latitude":"NaN","longitude":1E-07,"altitude":0})");
}

TEST(SyncJsonContext, TheExchangeAnswerKeepsWhatItReads) {
    const auto answer = ReadOk<TokenExchangeResponse>(
        R"({"apiToken":"t","userId":12,"username":null,"email":"a@b","expiresAt":"2026-12-28T10:00:00.5+01:00"})");
    EXPECT_EQ(answer.ApiToken, "t");
    EXPECT_EQ(answer.UserId, 12);
    EXPECT_FALSE(answer.Username.has_value());
    ASSERT_TRUE(answer.ExpiresAt.has_value());
    // Accepted are a date alone or a date with T and at least hours and minutes; seconds, a
    // fraction and a zone may follow.
    for (const char* moment : {"2026-12-28", "2026-12-28T10:00", "2026-12-28T10:00:00Z", "2026-12-28T10:00:00.123"}) {
        EXPECT_NO_THROW(SyncJsonContext::Read<TokenExchangeResponse>(std::string(R"({"expiresAt":")") + moment + "\"}"))
            << moment;
    }
    // Refused are another date order, a space instead of T, an hour without minutes and an offset
    // without its colon.
    for (const char* moment : {"28.12.2026", "2026-12-28 10:00", "2026-12-28T10", "2026-12-28T10:00:00+0100"}) {
        EXPECT_THROW(SyncJsonContext::Read<TokenExchangeResponse>(std::string(R"({"expiresAt":")") + moment + "\"}"),
                     SyncJsonError)
            << moment;
    }
}

TEST(SyncJsonContext, RecordsByNameWriteNewAndReadBack) {
    // Without a text, a new record with its initial values is written.
    EXPECT_EQ(SyncJsonContext::WriteNamed("QuotaCount", std::nullopt), R"({"used":0,"limit":0})");
    // The text is read and written back, so the unknown "x" disappears and the missing limit
    // appears as 0.
    EXPECT_EQ(SyncJsonContext::WriteNamed("QuotaResponse", std::string(R"({"frames":{"used":3,"x":1}})")),
              R"({"success":false,"tier":null,"tierDisplayName":null,"projects":null,"frames":{"used":3,"limit":0},)"
              R"("framesPerProject":null})");
    EXPECT_EQ(SyncJsonContext::WriteNamed("Location", std::string("null")), "null");
    // An unknown name gives no value at all, unlike a null body, which gives the text "null".
    EXPECT_FALSE(SyncJsonContext::WriteNamed("NoSuchRecord", std::nullopt).has_value());
}

} // namespace
} // namespace halvorn::app
