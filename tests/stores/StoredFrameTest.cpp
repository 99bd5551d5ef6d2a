/*
 * Pins the formats in which a measured frame is stored: the JSON text of its record and header,
 * and the binary blobs of its stars and background grid. GoldenSource builds the record that must
 * produce GoldenRecord and GoldenHeader, so the three have to change together. The ScanDbTest case
 * takes it through the database and back, while the other tests call the converters directly,
 * including on damaged input that must be refused.
 */
#include "ScanDbFixture.h"

#include "common/ReaderErrors.h"
#include "stores/FrameBlobs.h"
#include "stores/StoredHeader.h"

#include <cmath>
#include <limits>

namespace halvorn::app::testing {

namespace {

// JSON has no number for these, so the record text carries them as the quoted strings "NaN",
// "Infinity" and "-Infinity".
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// The stored record text of a measured light with awkward texts and special numbers, as every later run must
// read it. The computed members (FwhmArcsec 2.62 from 3.5 x 0.75 with halves to even, IsLightFrame) are written.
constexpr const char* GoldenRecord =
    R"({"Path":"/data/N\u00E9buleuse\\M31/Light_0.fits","NStars":3,"UnsaturatedStars":2,"MedianFwhm":"NaN",)"
    R"("PsfFwhm":3.5,"MoffatFwhm":null,"MoffatEccentricity":"-Infinity","AnalysisBin":1,"Measured":true,)"
    R"("MedianHfr":0,"HfrStDev":0,"HfrStars":0,"CoherentEllip":0,"PixelScale":0.75,"FwhmArcsec":2.62,)"
    R"("TrailAngle":0,"GhostStrength":null,"GhostDx":0,"GhostDy":0,"SmearEllip":null,"SmearAngle":0,)"
    R"("SmearNoise":null,"TailShift":null,"TailDx":0,"TailDy":0,"StreakExcess":null,"StreakZ":null,)"
    R"("StreakDx":0,"StreakDy":0,"StreakLength":0,"ShapeSignature":[0.15,"NaN",1E-05,"Infinity"],)"
    R"("ShapeNoise":null,"ShapeDeviation":null,"WingShare":null,"WingRatio":null,"Field":null,)"
    R"("WEllipMedian":0,"FieldRotation":null,"NShapeStars":0,"SkyLevel":1234.5,"Pedestal":null,"SkyNoise":0,)"
    R"("Error":null,"Instrument":"ZWO ASI2600MM","Object":"\u0022Pac\u0022 \u0026 \u003CM31\u003E",)"
    R"("Filter":"Ha\u002BOIII","ExpTime":"300","DateObs":"2024-10-01T22:00:00","PierSide":"",)"
    R"("Altitude":null,"Airmass":null,"Plate":null,"PlateVersion":null,"ImageType":"Light","Width":64,)"
    R"("Height":48,"BitDepth":16,"Verdict":"bad","Reasons":["FWHM 4.2\u2033 \u00D7 1.5 at 30\u00B0"],)"
    R"("Warnings":[],"FwhmRatio":null,"HaloSpread":null,"HaloRatio":null,"HaloGlow":null,"HaloGlowRatio":null,)"
    R"("RigFwhmRatio":null,"StarRatio":null,"CloudGlow":null,"Transparency":null,"TransparencyLoss":null,)"
    R"("SkyRatio":null,"SkyNoiseRatio":null,"SessionSize":0,"SessionUnchecked":false,"CloudUnchecked":false,)"
    R"("BackgroundNoise":0,"CnnBadFraction":null,"CnnMeanBadProb":null,"CnnPatches":0,"CnnVerdict":null,)"
    R"("CnnModel":null,"CnnStretch":0,"IsLightFrame":true})";

constexpr const char* GoldenHeader =
    R"({"DATE-OBS":"2024-10-01T22:00:00","FILTER":"Ha\u002BOIII","INSTRUME":"ZWO ASI2600MM",)"
    R"("OBJECT":"\u0022Pac\u0022 \u0026 \u003CM31\u003E"})";

// The returned Path names no existing file, so a test that wants the record stored must first set
// Path to a real one. The texts are chosen for their escapes: an accent, a backslash, quotes, and
// signs outside ASCII.
FrameResult GoldenSource(const std::string& path) {
    auto record = MeasuredRecord(path);
    record.Path = "/data/Nébuleuse\\M31/Light_0.fits";
    record.UnsaturatedStars = 2;
    record.MedianFwhm = NaN;
    record.PsfFwhm = 3.5;
    record.MoffatEccentricity = -Infinity;
    record.PixelScale = 0.75;
    record.ShapeSignature = std::vector<double>{0.15, NaN, 1E-05, Infinity};
    record.SkyLevel = 1234.5;
    record.Object = "\"Pac\" & <M31>";
    record.Filter = "Ha+OIII";
    record.ExpTime = "300";
    record.PierSide = "";
    record.ImageType = "Light";
    record.BitDepth = 16;
    record.Verdict = "bad";
    record.Reasons = {"FWHM 4.2″ × 1.5 at 30°"};
    record.Header.insert_or_assign("OBJECT", "\"Pac\" & <M31>");
    record.Header.insert_or_assign("FILTER", "Ha+OIII");
    return record;
}

} // namespace

TEST_F(ScanDbTest, StoredTextsAreExactAndReadBackEqual) {
    const auto frame = Folder("night") / "Light_0.fits";
    WriteFrame(frame);
    auto source = GoldenSource(frame.string());
    // The record names the path it was measured under; the row is keyed by the file's path.
    m_cache->Put(source, false, *FileIdentity::Of(frame));
    m_cache->Flush();
    ASSERT_EQ(m_cache->Stats().Rows, 0) << "the record's own Path names no file, so nothing may be stored";

    source.Path = frame.string();
    Store(source);
    RawDb raw(DbPath());
    auto expected = std::string(GoldenRecord);
    const auto stored = raw.Column("SELECT result FROM frames");
    ASSERT_EQ(stored.size(), 1u);
    // Swaps the golden path, up to its closing quote, for the real one. It goes in unescaped,
    // which holds as long as the temporary folder's path has no character that JSON text would
    // escape.
    const auto pathStart = expected.find("/data/N");
    expected.replace(pathStart, expected.find('"', pathStart) - pathStart, frame.string());
    EXPECT_EQ(stored[0], expected);
    EXPECT_EQ(raw.Column("SELECT header FROM frames"), std::vector<std::string>{GoldenHeader});

    // Read back: equal but for what the store rebuilds (grading dropped) and the length of the file.
    auto found = m_cache->TryGet(frame.string(), true, false);
    ASSERT_TRUE(found.has_value());
    auto want = source;
    want.Verdict = "unknown";
    want.Reasons.clear();
    want.FileSize = static_cast<std::int64_t>(std::filesystem::file_size(frame));
    want.Field = found->Field; // made from the stars on the way out (the record had none)
    // MedianFwhm is NaN on both sides, so this relies on the record's == counting two NaNs as
    // equal.
    EXPECT_EQ(*found, want);
}

// The record text holds no header, stars or background map, so these are emptied in the expected
// record, while NStars remains 3 because the count is in the text. Verdict and Reasons survive
// here; it is TryGet that drops them.
TEST(StoredFrameTextTest, TheGoldenTextReadsBackIntoItsRecord) {
    const auto read = FrameResult::FromJsonText(GoldenRecord);
    ASSERT_TRUE(read.has_value());
    auto want = GoldenSource("");
    want.Header = MakeCaseInsensitiveHeader();
    want.Stars.clear();
    want.BackgroundMap.reset();
    want.NStars = 3;
    EXPECT_EQ(*read, want);
    EXPECT_EQ(read->ToJsonText(), GoldenRecord);
}

TEST(StoredFrameTextTest, HeaderTextsKeepTheirOrderAndRefuseOtherValues) {
    const auto header = StoredHeader::Read(GoldenHeader);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->at("OBJECT"), "\"Pac\" & <M31>");
    EXPECT_EQ(StoredHeader::Write(header), GoldenHeader);
    EXPECT_EQ(StoredHeader::Write(std::nullopt), "null");
    EXPECT_FALSE(StoredHeader::Read("null").has_value());
    // For a repeated key the last value wins, and a null value is accepted where a number is not.
    EXPECT_EQ(StoredHeader::Read(R"({"A":"1","A":"2","B":null})")->at("A"), "2");
    // In turn: a value that is no text, an array instead of an object, a trailing comma, and text
    // after the closing brace.
    for (const char* bad : {R"({"A":1})", "[]", R"({"A":"1",})", R"({"A":"1"} x)"})
        EXPECT_THROW(StoredHeader::Read(bad), InvalidDataException) << bad;
}

TEST(FrameBlobsTest, StarsKeepTheBrightestThousandInOrderOfFlux) {
    std::vector<Star> stars;
    // 7919 shares no factor with 1500, so the fluxes are 0 to 1499, each once, in scrambled order.
    for (int i = 0; i < 1500; ++i)
        stars.push_back(Star{.X = double(i), .Y = 2, .Flux = double((i * 7919) % 1500), .Saturated = i % 2 == 0});
    // A NaN flux must not reach the thousand kept: it would fail the comparison of neighbours
    // below at any position.
    stars[10].Flux = NaN;
    stars[11].Flux = 5000;
    stars[12].Flux = 5000; // equal fluxes: list order decides
    const auto blob = FrameBlobs::WriteStars(stars);
    // Four bytes for the count, then a fixed 49 bytes for each star.
    ASSERT_EQ(blob.size(), 4u + 49u * 1000u);
    const auto read = FrameBlobs::ReadStars(blob);
    ASSERT_EQ(read.size(), 1000u);
    for (std::size_t i = 1; i < read.size(); ++i)
        ASSERT_GE(read[i - 1].Flux, read[i].Flux) << i;
    EXPECT_EQ(read[0].X, 11);
    EXPECT_EQ(read[1].X, 12);
    // These two were never set on the star; unset measurements must come back as NaN and not as
    // zero.
    EXPECT_TRUE(std::isnan(read[0].WEllip) && std::isnan(read[0].ApFlux));
    EXPECT_EQ(read[0].Saturated, false);

    // A short list keeps its own order, flux 5 before 9, so sorting applies only when stars have
    // to be dropped. 0.1f is a value that single precision holds exactly.
    const std::vector<Star> few = {Star{.X = 0.1f, .Flux = 5, .WFwhm = 2.25}, Star{.X = 3, .Flux = 9}};
    EXPECT_EQ(FrameBlobs::ReadStars(FrameBlobs::WriteStars(few)), few);
}

TEST(FrameBlobsTest, GridsRoundTripAndShortBlobsFail) {
    const auto grid = Grid::FromArray({1, NaN, 3, 4, 5, 6}, 3, 2);
    EXPECT_EQ(FrameBlobs::ReadGrid(FrameBlobs::WriteGrid(grid)), grid);

    // The count still says two stars, 98 bytes, but only 97 follow it.
    auto stars = FrameBlobs::WriteStars(std::vector<Star>(2));
    stars.pop_back();
    auto negative = FrameBlobs::WriteStars({});
    // The count is stored low byte first, so this sets its sign bit: zero stars become a negative
    // number.
    negative[3] = 0x80;
    // Bytes 4 to 7 hold the columns: 2 becomes 0x7F000002. Times three rows, that no longer fits
    // 32 bits, so the size check must not wrap round.
    auto cells = FrameBlobs::WriteGrid(grid);
    cells[7] = 0x7F; // 2,130,706,434 columns
    EXPECT_THROW(FrameBlobs::ReadStars(stars), InvalidDataException);
    EXPECT_THROW(FrameBlobs::ReadStars(negative), InvalidDataException);
    // Two bytes are too short even for the count.
    EXPECT_THROW(FrameBlobs::ReadStars(std::vector<std::uint8_t>{1, 0}), InvalidDataException);
    EXPECT_THROW(FrameBlobs::ReadGrid(cells), InvalidDataException);
}

} // namespace halvorn::app::testing
