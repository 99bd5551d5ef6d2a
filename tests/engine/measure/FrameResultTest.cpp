/*
 * Pins down how a frame record derives its values, trims its star list and travels through JSON,
 * with short checks of the grid and the issue flags at the end. Most tests fill the public members
 * of a fresh record, call one method and compare the result with a value worked out independently.
 * The JSON tests write a record, read the text back and often write it again, so that both
 * directions and their stability are covered. Call order matters around the signal-to-noise ratio,
 * because a record keeps the first nonzero value it finds and later changes to its stars no longer
 * affect it.
 */
#include "measure/FrameResult.h"

#include "common/ReaderErrors.h"
#include "support/RecordPrinters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <latch>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace halvorn {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// NaN compares unequal to everything, itself included, so a plain == on a double cannot confirm
// it. The tests use std::isnan or the record's own equality instead.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// Only the members the tests rely on are set. The x value doubles as a tag that tells stars of
// equal or NaN flux apart after sorting.
Star MakeStar(double flux, double fwhm = 3, bool saturated = false, double x = 0) {
    Star star;
    star.X = x;
    star.Flux = flux;
    star.Fwhm = fwhm;
    star.Saturated = saturated;
    return star;
}

// The signal-to-noise ratio one star gives, written out as the record defines it.
double StarRatio(double flux, double fwhm, double noise) {
    // The noise is summed over a circle of radius 1.2 times the FWHM. For flux 1000, FWHM 2 and
    // noise 10, the radius is 2.4, the area about 18.10 and its root about 4.254, which gives 1000
    // / 42.54, or about 23.5.
    return flux / (std::sqrt(std::numbers::pi * (1.2 * fwhm) * (1.2 * fwhm)) * noise);
}

// Reads a text that is expected to hold a record. A null text yields an empty optional, which is
// reported here and replaced by a default record, so the caller can go on without dereferencing
// nothing. Exceptions from the reader pass through.
FrameResult ReadText(const std::string& text) {
    const auto record = FrameResult::FromJsonText(text);
    // This has to be an EXPECT: the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_TRUE(record.has_value()) << text;
    return record.value_or(FrameResult{});
}

// An unknown value shows in two ways. Derived values that may be absent are empty optionals, while
// the star FWHM and the star SNR use 0.
TEST(FrameResult, NewRecordHoldsTheDefaults) {
    FrameResult record;
    EXPECT_EQ(record.Path, "");
    EXPECT_EQ(record.Verdict, "unknown");
    EXPECT_EQ(record.AnalysisBin, 1);
    EXPECT_EQ(record.StarFwhm(), 0);
    EXPECT_EQ(record.FwhmArcsec(), std::nullopt);
    EXPECT_EQ(record.SkyBrightness(), std::nullopt);
    EXPECT_EQ(record.StarSnr(), 0);
    EXPECT_TRUE(record.IsLightFrame());
    EXPECT_EQ(record.RejectedFor, IssueClass::None);
    EXPECT_FALSE(record.Field.has_value());
    EXPECT_FALSE(record.Plate.has_value());
    EXPECT_FALSE(record.ImageType.has_value());

    // The header compares keywords without regard to case.
    record.Header["OBJECT"] = "M31";
    EXPECT_EQ(record.Header.count("object"), 1u);
}

TEST(FrameResult, StarFwhmPrefersAPositivePsfFwhm) {
    // Only a present value above zero counts as a PSF width. Zero, negative, NaN and missing
    // values all fall back to the median of 3.1.
    const std::pair<std::optional<double>, double> cases[] = {
        {2.4, 2.4}, {0.0, 3.1}, {std::nullopt, 3.1}, {-1.0, 3.1}, {NaN, 3.1},
    };
    for (const auto& [psf, expected] : cases) {
        FrameResult record;
        record.MedianFwhm = 3.1;
        record.PsfFwhm = psf;
        EXPECT_EQ(record.StarFwhm(), expected) << psf.value_or(-99);
    }
}

TEST(FrameResult, FwhmArcsecRoundsHalvesToEven) {
    // One row of inputs and the expected result. An empty Expected means that no angular size can
    // be given, which the test keeps distinct from a size of 0.
    struct Case {
        std::optional<double> PixelScale;
        std::optional<double> PsfFwhm;
        double MedianFwhm;
        std::optional<double> Expected;
    };
    // The products 2.5 x 1.25 = 3.125 and 3.5 x 0.75 = 2.625 are exact in binary, so they are true
    // ties and show the rounding rule. The median of 9 in rows with a PSF width is a decoy: if it
    // were used by mistake, the first row would give 11.25.
    const Case cases[] = {
        {1.25, 2.5, 9, 3.12},            // 3.125 goes to the even 3.12
        {0.75, 3.5, 9, 2.62},            // 2.625 goes to 2.62, not 2.63
        {0.75, std::nullopt, 3.5, 2.62}, // the median FWHM stands in
        {0.5, 3.01, 9, 1.5},             // 1.505 is below the half in binary: 1.5
        {1.0, 1.2345, 9, 1.23},
        {std::nullopt, 2.5, 9, std::nullopt}, // no scale
        {0.0, 2.5, 9, std::nullopt},
        {-1.0, 2.5, 9, std::nullopt},
        {NaN, 2.5, 9, std::nullopt},
        {1.25, std::nullopt, 0, std::nullopt}, // no star size
        {1.0, 2e16, 9, 2e16},                  // too large to round
    };
    for (const auto& c : cases) {
        FrameResult record;
        record.PixelScale = c.PixelScale;
        record.PsfFwhm = c.PsfFwhm;
        record.MedianFwhm = c.MedianFwhm;
        EXPECT_EQ(record.FwhmArcsec(), c.Expected)
            << c.PixelScale.value_or(-99) << " x " << c.PsfFwhm.value_or(c.MedianFwhm);
    }
}

TEST(FrameResult, SkyBrightnessTakesTheLargerRatio) {
    struct Case {
        std::optional<double> SkyRatio;
        std::optional<double> SkyNoiseRatio;
        std::optional<double> Expected;
    };
    // The larger ratio wins whichever member holds it. The result is empty only when both are
    // missing: with -0.5 alone, the missing one counts as 0 and the larger of 0 and -0.5 is 0.
    const Case cases[] = {
        {1.4, std::nullopt, 1.4},
        {1.4, 2.1, 2.1},
        {2.1, 1.4, 2.1},
        {std::nullopt, -0.5, 0.0}, // a missing ratio counts as 0
        {std::nullopt, std::nullopt, std::nullopt},
        {NaN, 1.4, 1.4}, // NaN ranks below every number
    };
    for (const auto& c : cases) {
        FrameResult record;
        record.SkyRatio = c.SkyRatio;
        record.SkyNoiseRatio = c.SkyNoiseRatio;
        EXPECT_EQ(record.SkyBrightness(), c.Expected);
    }
}

TEST(FrameResult, IsLightFrameLooksAtTypeAndObject) {
    struct Case {
        std::optional<std::string> ImageType;
        std::optional<std::string> Object;
        bool Expected;
    };
    // The type must begin with "light" in any letter case, so "lights" passes while "Lig" is too
    // short and " Light" fails on its leading space. An empty type is treated like a missing one
    // and does not rule the frame out. An object equal to "snapshot" in any case does, even when
    // the type says light, but "snapshots" is a different text and passes.
    const Case cases[] = {
        {"Light Frame", "M31", true},   {"LIGHT", "M31", true},
        {"lights", std::nullopt, true}, {"Lig", "M31", false},
        {"Flat", "M31", false},         {"Dark", std::nullopt, false},
        {"Light", "SnapShot", false},   {"", "snapshot", false},
        {std::nullopt, "M31", true},    {"", "M31", true},
        {"", "snapshots", true},        {" Light", "M31", false},
    };
    for (const auto& c : cases) {
        FrameResult record;
        record.ImageType = c.ImageType;
        record.Object = c.Object;
        EXPECT_EQ(record.IsLightFrame(), c.Expected)
            << c.ImageType.value_or("(none)") << " / " << c.Object.value_or("(none)");
    }
}

TEST(FrameResult, StarSnrIsTheUpperMedianOfTheBrightUnsaturatedStars) {
    FrameResult record;
    record.BackgroundNoise = 10;
    // Seven stars go in and four yield a value. The ratio grows with flux / FWHM, so the star of
    // flux 400 and the one of flux 900 rank by 200 and 300, not by flux alone.
    record.Stars = {
        MakeStar(400, 2), MakeStar(100, 2), MakeStar(1e9, 2, true), // saturated: left out however bright
        MakeStar(300, 0),                                           // no size: no value
        MakeStar(-5, 2),                                            // no flux: no value
        MakeStar(200, 4), MakeStar(900, 3),
    };
    // Values: 100/2, 400/2, 200/4, 900/3 ordered ascending; index 4 / 2 = 2 is the upper middle one.
    std::vector<double> values = {StarRatio(100, 2, 10), StarRatio(400, 2, 10), StarRatio(200, 4, 10),
                                  StarRatio(900, 3, 10)};
    // The sorted values are about 2.35, 2.35, 9.40 and 14.10. The upper median is 9.40, whereas
    // the lower one would be 2.35 and the mean of the two 5.88, so the choice of median shows in
    // the result.
    std::sort(values.begin(), values.end());
    EXPECT_DOUBLE_EQ(record.StarSnr(), values[2]);
}

TEST(FrameResult, StarSnrUsesOnlyThe200BrightestStars) {
    FrameResult record;
    record.BackgroundNoise = 5;
    // The equal FWHM makes the ratios follow the flux order. Ascending from 51, index 200 / 2 =
    // 100 is flux 151.
    for (int flux = 250; flux >= 1; --flux) {
        record.Stars.push_back(MakeStar(flux, 2.5));
    }
    // The 200 brightest have fluxes 51 to 250; their upper median is 151 (over all 250 it would be 126).
    EXPECT_DOUBLE_EQ(record.StarSnr(), StarRatio(151, 2.5, 5));
}

TEST(FrameResult, StarSnrIsKeptOnceFoundButNotWhileZero) {
    FrameResult record;
    record.Stars = {MakeStar(1000, 2)};
    // With a noise of 0 there is no ratio to give, so the result is 0. Zero also means "not found
    // yet", which is why the next call, after the noise is set, computes afresh.
    EXPECT_EQ(record.StarSnr(), 0); // no background noise yet: nothing kept
    record.BackgroundNoise = 10;
    const double first = record.StarSnr();
    EXPECT_DOUBLE_EQ(first, StarRatio(1000, 2, 10));

    // Recomputing from this star would give about 0.12 instead of 23.5, so a lost value cannot go
    // unnoticed here or in the copies below. Code that needs a ratio for changed stars must start
    // from a record that has none kept.
    record.Stars = {MakeStar(5, 2)};
    EXPECT_EQ(record.StarSnr(), first); // kept, even though the stars changed

    // Copying and assigning carry the kept value along with the stars it no longer matches.
    const FrameResult copy = record;
    EXPECT_EQ(copy.StarSnr(), first);
    FrameResult assigned;
    assigned = record;
    EXPECT_EQ(assigned.StarSnr(), first);
    assigned = FrameResult{};
    EXPECT_EQ(assigned.StarSnr(), 0); // assigning a fresh record drops the kept value
}

// A const-looking read that stores its result on first use is a write underneath. The threads here
// all make that first call on one shared record, and each must see the same finished value.
TEST(FrameResult, StarSnrCanBeReadFromManyThreadsAtOnce) {
    FrameResult record;
    record.BackgroundNoise = 7;
    // The multiplier scatters the fluxes over 100 to 5099 in no sorted order, FWHM runs from 2 to
    // 6, and every eleventh star is saturated. The largest product, 2999 x 7919, stays well within
    // an int.
    for (int i = 0; i < 3000; ++i) {
        record.Stars.push_back(MakeStar(100 + (i * 7919) % 5000, 2 + i % 5, i % 11 == 0));
    }
    const double expected = FrameResult(record).StarSnr(); // computed on a copy, so `record` starts empty
    constexpr int Threads = 8;
    std::vector<double> seen(Threads);
    // Holds the threads back until all have started, so that their first calls overlap. The count
    // must equal the number of threads: with fewer arrivals, the waiting ones would block forever.
    std::latch start(Threads);
    std::vector<std::thread> readers;
    for (int t = 0; t < Threads; ++t) {
        readers.emplace_back([&, t] {
            start.arrive_and_wait();
            double last = 0;
            for (int repeat = 0; repeat < 50; ++repeat) {
                last = record.StarSnr();
            }
            // Each thread writes only its own element and the vector is never resized, so no lock
            // is needed. The values are read after the joins, which make these writes visible.
            seen[t] = last;
        });
    }
    for (auto& reader : readers) {
        reader.join();
    }
    // Guards against a hollow pass: if the ratio were 0 everywhere, all the threads would agree
    // and nothing would have been kept or raced for.
    EXPECT_GT(expected, 0);
    for (const double value : seen) {
        EXPECT_EQ(value, expected);
    }
}

TEST(FrameResult, KeepBrightestStarsLeavesAShortListAlone) {
    FrameResult record;
    for (int i = 0; i < 800; ++i) {
        record.Stars.push_back(MakeStar(i));
    }
    // An unchanged data pointer shows that the list was neither reallocated nor replaced, both
    // below the limit and exactly at it.
    const Star* before = record.Stars.data();
    record.KeepBrightestStars(1000);
    record.KeepBrightestStars(800);
    EXPECT_EQ(record.Stars.size(), 800u);
    EXPECT_EQ(record.Stars.data(), before);
    EXPECT_EQ(record.Stars.front().Flux, 0); // still in detection order
}

TEST(FrameResult, KeepBrightestStarsKeepsTheHighestFluxesBrightestFirst) {
    FrameResult record;
    for (int i = 0; i < 1200; ++i) {
        // 7919 shares no factor with 1200, so the products modulo 1200 hit each flux exactly once,
        // in scrambled order.
        record.Stars.push_back(MakeStar((i * 7919) % 1200, 3, i % 3 == 0)); // every flux 0..1199 once
    }
    record.KeepBrightestStars(1000);
    ASSERT_EQ(record.Stars.size(), 1000u);
    // With no ties the order is fully determined: position 0 holds flux 1199 and position 999
    // holds 200.
    for (size_t i = 0; i < record.Stars.size(); ++i) {
        EXPECT_EQ(record.Stars[i].Flux, 1199.0 - static_cast<double>(i)); // saturated stars count like the others
    }
}

TEST(FrameResult, KeepBrightestStarsKeepsTiesInListOrderAndDropsNaNFirst) {
    FrameResult record;
    // The last argument records each star's place in the list. Of the three stars with flux 5,
    // places 1 and 3 stay and place 4 goes. The NaN star goes as well, although it stands first. A
    // plain less-than is no valid sort order once NaN is present, so its rank has to be settled
    // explicitly.
    record.Stars = {MakeStar(NaN, 3, false, 0), MakeStar(5, 3, false, 1), MakeStar(9, 3, false, 2),
                    MakeStar(5, 3, false, 3), MakeStar(5, 3, false, 4)};
    record.KeepBrightestStars(3);
    ASSERT_EQ(record.Stars.size(), 3u);
    EXPECT_EQ(record.Stars[0].X, 2);
    EXPECT_EQ(record.Stars[1].X, 1);
    EXPECT_EQ(record.Stars[2].X, 3);

    // A limit of zero or below empties the list, so a negative count must not be turned into a
    // huge unsigned one.
    record.KeepBrightestStars(0);
    EXPECT_TRUE(record.Stars.empty());
    record.Stars = {MakeStar(1)};
    record.KeepBrightestStars(-1);
    EXPECT_TRUE(record.Stars.empty());
}

// The ratio found before trimming describes the full list. Here it comes from flux 400, about
// 9.40, while the one star left would give about 21.2. A caller that wants the full-list value
// therefore has to ask for it before trimming.
TEST(FrameResult, KeepBrightestStarsKeepsTheStarSnr) {
    FrameResult record;
    record.BackgroundNoise = 10;
    record.Stars = {MakeStar(100, 2), MakeStar(900, 2), MakeStar(400, 2)};
    const double snr = record.StarSnr();
    record.KeepBrightestStars(1);
    EXPECT_EQ(record.StarSnr(), snr);
}

// A member-by-member == would make a record with a NaN differ from its own copy. The round-trip
// tests compare whole records and depend on NaN matching NaN in plain members, lists, stars and
// grids.
TEST(FrameResult, RecordsEqualTheirCopiesWithNaNMembers) {
    FrameResult record;
    record.MedianFwhm = NaN;
    record.ShapeSignature = std::vector<double>{NaN, 1};
    record.Stars = {MakeStar(NaN)};
    record.BackgroundMap = Grid::FromArray({NaN, 1}, 1, 2);
    FrameResult copy = record;
    EXPECT_EQ(copy, record);
    // Equality covers more than the JSON does, so a record read back equals its source only after
    // the members that are not stored have been reset.
    copy.FileSize = 1; // members that are not stored still count
    EXPECT_NE(copy, record);
}

// A small record with every kind of member; the expected text below is written from the file format's table.
FrameResult SmallRecord() {
    FrameResult r;
    r.Path = "/data/m31/Light_001.fits";
    r.NStars = 812;
    r.UnsaturatedStars = 790;
    r.MedianFwhm = 3.1;
    // Together with the pixel scale of 1.25 this gives 3.125 arcseconds, stored as FwhmArcsec
    // 3.12.
    r.PsfFwhm = 2.5;
    r.AnalysisBin = 2;
    r.Measured = true;
    r.MedianHfr = 1.42;
    r.HfrStars = 640;
    r.PixelScale = 1.25;
    r.TrailAngle = 172.5;
    r.SmearEllip = NaN;
    r.ShapeSignature = std::vector<double>{0.5, -1, Infinity};
    r.Field = FieldShape{.Cols = 1, .Rows = 1, .Fwhm = {1}, .E1 = {0.0123}, .E2 = {-0.0045}, .Count = {7}};
    r.SkyLevel = 1021.4;
    r.Pedestal = 100;
    r.SkyNoise = 12.35;
    r.Object = "M31";
    r.Filter = "L";
    r.ExpTime = "300";
    r.DateObs = "2024-10-05T22:14:03";
    // Two of the four CD terms are nonzero, so the stored form gets HasWcs true, although no such
    // member is set here.
    r.Plate = PlateSolution{.RaDeg = 10.6847,
                            .DecDeg = 41.2687,
                            .PixelScaleArcsec = 1.25,
                            .RotationDeg = 90,
                            .FovWidthDeg = 1.5,
                            .FovHeightDeg = 1,
                            .Matched = 42,
                            .SensorWidth = 4320,
                            .SensorHeight = 2880,
                            .CdXX = 0,
                            .CdXY = -6.06e-6,
                            .CdYX = 6.06e-6,
                            .CdYY = 0};
    r.PlateVersion = "r2 file epoch 2016 stars 1200000";
    r.ImageType = "Light";
    r.Width = 3008;
    r.Height = 2008;
    r.BitDepth = 16;
    r.Verdict = "bad";
    r.Reasons = {"soft stars"};
    r.SkyRatio = 1.4;
    r.SessionSize = 24;
    r.BackgroundNoise = 11.9;
    // Not part of the stored form:
    r.Header["OBJECT"] = "M31";
    r.Stars = {MakeStar(1000)};
    r.FileSize = 12345;
    r.RejectedFor = IssueClass::Soft;
    r.Unusable = true;
    r.BackgroundMap = Grid::FromArray({1, 2}, 1, 2);
    return r;
}

// The adjacent literals join into one line without spaces, compared byte for byte, so member order
// and number format count as much as the values. Unset optionals appear as null, while plain
// numbers appear as 0. FwhmArcsec, HasWcs and IsLightFrame are computed while writing. A new
// stored member has to be added here at its exact place, and the member counts below must follow.
constexpr const char* SmallRecordText =
    R"({"Path":"/data/m31/Light_001.fits","NStars":812,"UnsaturatedStars":790,"MedianFwhm":3.1,"PsfFwhm":2.5,)"
    R"("MoffatFwhm":null,"MoffatEccentricity":null,"AnalysisBin":2,"Measured":true,"MedianHfr":1.42,"HfrStDev":0,)"
    R"("HfrStars":640,"CoherentEllip":0,"PixelScale":1.25,"FwhmArcsec":3.12,"TrailAngle":172.5,)"
    R"("GhostStrength":null,"GhostDx":0,"GhostDy":0,"SmearEllip":"NaN","SmearAngle":0,"SmearNoise":null,)"
    R"("TailShift":null,"TailDx":0,"TailDy":0,"StreakExcess":null,"StreakZ":null,"StreakDx":0,"StreakDy":0,)"
    R"("StreakLength":0,"ShapeSignature":[0.5,-1,"Infinity"],"ShapeNoise":null,"ShapeDeviation":null,)"
    R"("WingShare":null,"WingRatio":null,)"
    R"("Field":{"Cols":1,"Rows":1,"Fwhm":[1],"E1":[0.0123],"E2":[-0.0045],"Count":[7]},)"
    R"("WEllipMedian":0,"FieldRotation":null,"NShapeStars":0,"SkyLevel":1021.4,"Pedestal":100,"SkyNoise":12.35,)"
    R"("Error":null,"Instrument":null,"Object":"M31","Filter":"L","ExpTime":"300",)"
    R"("DateObs":"2024-10-05T22:14:03","PierSide":null,"Altitude":null,"Airmass":null,)"
    R"("Plate":{"RaDeg":10.6847,"DecDeg":41.2687,"PixelScaleArcsec":1.25,"RotationDeg":90,"FovWidthDeg":1.5,)"
    R"("FovHeightDeg":1,"Matched":42,"SensorWidth":4320,"SensorHeight":2880,"CdXX":0,"CdXY":-6.06E-06,)"
    R"("CdYX":6.06E-06,"CdYY":0,"HasWcs":true},)"
    R"("PlateVersion":"r2 file epoch 2016 stars 1200000","ImageType":"Light","Width":3008,"Height":2008,)"
    R"("BitDepth":16,"Verdict":"bad","Reasons":["soft stars"],"Warnings":[],"FwhmRatio":null,"HaloSpread":null,)"
    R"("HaloRatio":null,"HaloGlow":null,"HaloGlowRatio":null,"RigFwhmRatio":null,"StarRatio":null,)"
    R"("CloudGlow":null,"Transparency":null,"TransparencyLoss":null,"SkyRatio":1.4,"SkyNoiseRatio":null,)"
    R"("SessionSize":24,"SessionUnchecked":false,"CloudUnchecked":false,"BackgroundNoise":11.9,)"
    R"("CnnBadFraction":null,"CnnMeanBadProb":null,"CnnPatches":0,"CnnVerdict":null,"CnnModel":null,)"
    R"("CnnStretch":0,"IsLightFrame":true})";

TEST(FrameResultJson, WritesEveryMemberInTheStoredOrder) {
    EXPECT_EQ(SmallRecord().ToJsonText(), SmallRecordText);
    // Counts top-level members only: Plate and Field are one each, whatever they contain.
    EXPECT_EQ(SmallRecord().ToJson().size(), 83u);
}

TEST(FrameResultJson, ANewRecordWritesNullsZerosAndItsDefaults) {
    // The object is const, and indexing a const JSON object with an absent name is undefined in
    // this library. Each name looked up below must therefore be one that is written.
    const auto json = FrameResult{}.ToJson();
    EXPECT_EQ(json["Path"], "");
    EXPECT_EQ(json["Verdict"], "unknown");
    EXPECT_EQ(json["AnalysisBin"], 1);
    EXPECT_TRUE(json["Plate"].is_null());
    EXPECT_TRUE(json["Field"].is_null());
    EXPECT_TRUE(json["FwhmArcsec"].is_null());
    EXPECT_TRUE(json["ShapeSignature"].is_null());
    // A list that is merely empty is written as [], unlike the optional ShapeSignature above,
    // which is null when unset.
    EXPECT_EQ(json["Reasons"], nlohmann::ordered_json::array());
    EXPECT_EQ(json["IsLightFrame"], true);
    EXPECT_EQ(json.size(), 83u);
}

TEST(FrameResultJson, ReadsBackWhatItWrote) {
    const FrameResult record = SmallRecord();
    const std::string text = record.ToJsonText();
    const FrameResult read = ReadText(text);

    // The members that are not stored come back at their defaults.
    FrameResult expected = record;
    expected.Header = MakeCaseInsensitiveHeader();
    expected.Stars.clear();
    expected.FileSize = 0;
    expected.RejectedFor = IssueClass::None;
    expected.Unusable = false;
    expected.BackgroundMap.reset();
    // SmearEllip is NaN on both sides, so this relies on record equality treating NaN as equal.
    EXPECT_EQ(read, expected);
    // The fallback of 0 is not NaN, so a value that came back missing fails here too.
    EXPECT_TRUE(std::isnan(read.SmearEllip.value_or(0)));
    EXPECT_EQ(read.ShapeSignature->back(), Infinity);
    // Writing the reread record must give the same bytes, including the computed members, which
    // are derived anew.
    EXPECT_EQ(read.ToJsonText(), text);
}

// JSON has no literal for NaN or the infinities, so they are stored as quoted words. The test
// places them in a plain member, an optional, a list and both nested objects, since each of these
// is read and written as its own kind of value.
TEST(FrameResultJson, NonFiniteNumbersTravelAsTexts) {
    FrameResult record;
    record.MedianFwhm = NaN;
    record.PsfFwhm = Infinity;
    record.SkyLevel = -Infinity;
    record.ShapeSignature = std::vector<double>{1, NaN, -Infinity};
    record.Field = FieldShape{.Cols = 2, .Rows = 1, .Fwhm = {NaN, 1}};
    record.Plate = PlateSolution{.RaDeg = NaN, .SensorWidth = 10, .CdXX = NaN};
    const std::string text = record.ToJsonText();
    EXPECT_THAT(text, ::testing::HasSubstr(R"("MedianFwhm":"NaN","PsfFwhm":"Infinity")"));
    EXPECT_THAT(text, ::testing::HasSubstr(R"("ShapeSignature":[1,"NaN","-Infinity"])"));
    EXPECT_THAT(text, ::testing::HasSubstr(R"("SkyLevel":"-Infinity")"));
    EXPECT_THAT(text, ::testing::HasSubstr(R"("Fwhm":["NaN",1])"));
    EXPECT_THAT(text, ::testing::HasSubstr(R"("RaDeg":"NaN")"));
    EXPECT_THAT(text, ::testing::HasSubstr(R"("HasWcs":true)")); // a NaN CD term counts as not zero

    const FrameResult read = ReadText(text);
    EXPECT_EQ(read, record);
    EXPECT_TRUE(std::isnan(read.MedianFwhm));
    EXPECT_EQ(read.PsfFwhm, Infinity);
    EXPECT_EQ(read.SkyLevel, -Infinity);
    EXPECT_EQ(read.ToJsonText(), text);
}

// Each value goes through a plain member, an optional and a list. The bits are compared because ==
// would accept 0.0 in place of -0.0.
TEST(FrameResultJson, DoublesReadBackToTheSameBits) {
    const double values[] = {
        0.1 + 0.2, // 0.30000000000000004: all 17 digits needed
        1.0 / 3.0,
        2.0 / 3.0 * 1e-300,
        std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::max(),
        -std::numeric_limits<double>::max(),
        123456789012345.0,
        1e15,
        9007199254740993.0, // beyond 2^53, written in exponent form
        -0.0,
        1e-5,
        6.02214076e23,
    };
    for (const double value : values) {
        FrameResult record;
        record.MedianFwhm = value;
        record.PsfFwhm = value;
        record.ShapeSignature = std::vector<double>{value};
        const std::string text = record.ToJsonText();
        const FrameResult read = ReadText(text);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read.MedianFwhm), std::bit_cast<std::uint64_t>(value)) << text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*read.PsfFwhm), std::bit_cast<std::uint64_t>(value));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read.ShapeSignature->at(0)), std::bit_cast<std::uint64_t>(value));
        EXPECT_EQ(read.ToJsonText(), text);
        EXPECT_EQ(record.ToJsonText(), text); // two writes, same bytes
    }
}

TEST(FrameResultJson, NumbersUseTheShortestText) {
    // The shortest text is the one with the fewest digits that still reads back to the same
    // double: 16 digits are enough for 1/3, while 0.1 + 0.2 needs 17. Negative zero keeps its ".0"
    // because the parser takes a bare -0 for an integer, which has no sign on zero.
    const std::pair<double, const char*> cases[] = {
        {0.1 + 0.2, "0.30000000000000004"},
        {2.0, "2"},
        {0.15, "0.15"},
        {1e-5, "1E-05"},
        {1e15, "1E+15"},
        {-0.0, "-0.0"},
        {1.0 / 3.0, "0.3333333333333333"},
    };
    for (const auto& [value, expected] : cases) {
        FrameResult record;
        record.MedianFwhm = value;
        // The comma closes the match, so that an expected "2" cannot be satisfied by a longer
        // number such as 2.5.
        EXPECT_THAT(record.ToJsonText(), ::testing::HasSubstr(std::string(R"("MedianFwhm":)") + expected + ","));
    }
}

TEST(FrameResultJson, TextsAreEscapedToPrintableAscii) {
    FrameResult record;
    record.Path = "C:\\Frames\\Céline\\M31.fits";
    record.Object = "the \"Andromeda\" galaxy";
    record.Filter = "Ha+OIII <7nm> & 'more' `x`";
    // These cover characters of two, three and four UTF-8 bytes, control characters with and
    // without a short escape, and DEL.
    record.Reasons = {"FWHM 3.2″ × 1.3, 12° high", "tab\there\nnew line\x01\x7f", "star \xF0\x9F\x8C\x9F"};
    record.Warnings = {""};
    const std::string text = record.ToJsonText();

    EXPECT_THAT(text, ::testing::HasSubstr(R"("Path":"C:\\Frames\\C\u00E9line\\M31.fits")"));
    EXPECT_THAT(text, ::testing::HasSubstr(R"("Object":"the \u0022Andromeda\u0022 galaxy")"));
    EXPECT_THAT(
        text, ::testing::HasSubstr(R"("Filter":"Ha\u002BOIII \u003C7nm\u003E \u0026 \u0027more\u0027 \u0060x\u0060")"));
    EXPECT_THAT(text, ::testing::HasSubstr(R"("FWHM 3.2\u2033 \u00D7 1.3, 12\u00B0 high")"));
    EXPECT_THAT(text, ::testing::HasSubstr(R"("tab\there\nnew line\u0001\u007F")"));
    // One character beyond U+FFFF needs two escapes. U+1F31F less 0x10000 is 0xF31F: its upper
    // bits, 0x3C, give D83C and its lower ten, 0x31F, give DF1F.
    EXPECT_THAT(text, ::testing::HasSubstr(R"("star \uD83C\uDF1F")"));
    // Works for either signedness of char: bytes from 0x80 up are negative and fail the first
    // test, or are large and fail the second.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; }));

    const FrameResult read = ReadText(text);
    EXPECT_EQ(read.Path, record.Path);
    EXPECT_EQ(read.Object, record.Object);
    EXPECT_EQ(read.Filter, record.Filter);
    EXPECT_EQ(read.Reasons, record.Reasons);
    EXPECT_EQ(read.Warnings, record.Warnings);
}

TEST(FrameResultJson, BrokenUtf8IsWrittenAsTheReplacementCharacter) {
    // A valid beginning that breaks off, such as E2 82, becomes one replacement. A byte that
    // cannot start or continue a sequence gets its own: after ED the next byte may not exceed 9F,
    // so ED A0 80 gives three, and after F4 it may not exceed 8F, so F4 90 80 80 gives four. The
    // digits 31 are spelled as \x33\x31 because a hex escape takes in every hex digit that follows
    // it.
    const std::pair<const char*, const char*> cases[] = {
        {"/frames/M\xE9\x33\x31.fits", R"(/frames/M\uFFFD31.fits)"}, // a Latin-1 file name
        {"a\xE2\x82z", R"(a\uFFFDz)"},                               // a cut sequence is one replacement
        {"a\xE2\x82", R"(a\uFFFD)"},                                 // also at the end
        {"\xC0\xAF", R"(\uFFFD\uFFFD)"},                             // overlong '/'
        {"\xED\xA0\x80", R"(\uFFFD\uFFFD\uFFFD)"},                   // an encoded surrogate
        {"\xF4\x90\x80\x80", R"(\uFFFD\uFFFD\uFFFD\uFFFD)"},         // above U+10FFFF
        {"\x80\xBF", R"(\uFFFD\uFFFD)"},                             // lone continuation bytes
    };
    for (const auto& [path, written] : cases) {
        FrameResult record;
        record.Path = path;
        const std::string text = record.ToJsonText();
        // Path is the first member written, so the whole beginning of the text can be matched.
        EXPECT_THAT(text, ::testing::StartsWith(std::string(R"({"Path":")") + written + "\",")) << written;
        const FrameResult read = ReadText(text);
        // Only the first write changes the text. Once U+FFFD is in the record it is valid UTF-8,
        // and repeated saves stay the same.
        EXPECT_EQ(FrameResult(read).ToJsonText(), text); // the replacement itself is stored like any character
    }
}

TEST(FrameResultJson, ReadingKeepsDefaultsAndSkipsWhatItDoesNotKnow) {
    // Names match by exact case, so "nstars" is passed over like any unknown name. Members that
    // are computed or not stored are skipped without a look at their type, which is why
    // "Stars":[1,2] does no harm.
    const FrameResult read = ReadText(
        R"({"NStars":5,"nstars":9,"Extra":[1,{"a":null}],"Other":{"b":[]},"FwhmArcsec":99,"IsLightFrame":false,)"
        R"("Header":{"OBJECT":"x"},"Stars":[1,2],"FileSize":77,"StarFwhm":4,"MedianFwhm":"NaN","PsfFwhm":null,)"
        R"("Path":null,"Verdict":null,"Reasons":null,"Warnings":["a",null],"Error":null,"BitDepth":-32,)"
        R"("Plate":{"SensorWidth":100,"CdYY":1e-6,"HasWcs":false},"Field":{"Cols":3,"Fwhm":null},"Width":7,"Width":8})");
    EXPECT_EQ(read.NStars, 5);
    EXPECT_TRUE(std::isnan(read.MedianFwhm));
    EXPECT_EQ(read.PsfFwhm, std::nullopt);
    // Null leaves a text member at its default, so Path stays empty and Verdict stays "unknown".
    EXPECT_EQ(read.Path, "");
    EXPECT_EQ(read.Verdict, "unknown");
    EXPECT_EQ(read.AnalysisBin, 1);
    EXPECT_TRUE(read.Reasons.empty());
    // A null inside a list of texts is kept as an empty text, so the list does not get shorter.
    EXPECT_EQ(read.Warnings, (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(read.BitDepth, -32);
    EXPECT_EQ(read.Width, 8); // the later of two equal names wins
    EXPECT_TRUE(read.Header.empty());
    EXPECT_TRUE(read.Stars.empty());
    EXPECT_EQ(read.FileSize, 0);
    ASSERT_TRUE(read.Plate.has_value());
    EXPECT_EQ(read.Plate->SensorWidth, 100);
    // The text says false, but the answer follows from the nonzero CdYY.
    EXPECT_TRUE(read.Plate->HasWcs());
    EXPECT_EQ(read.Field, (FieldShape{.Cols = 3}));
    EXPECT_TRUE(read.IsLightFrame()); // computed again, not read
    EXPECT_EQ(FrameResult::FromJsonText("{}"), FrameResult{});
    // A text of null means that there is no record, which is a valid outcome and not an error. An
    // empty object is a record with all its defaults.
    EXPECT_EQ(FrameResult::FromJsonText(" null "), std::nullopt);
}

TEST(FrameResultJson, AMemberOfTheWrongKindFailsTheWholeRead) {
    // Null is refused for plain numbers and flags, though texts accept it. 1e2 is refused despite
    // being whole, because its exponent form parses as a floating-point number, shown as 100.0.
    // 2147483648 is one above the largest 32-bit int. An error inside Field names the inner and
    // the outer member, one inside Plate names only Plate. Byte positions count from 1: in
    // {"NStars":1,} the closing brace that follows the comma is byte 13.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"NStars":null})", R"(The stored value null is not a whole number within range (member "NStars"))"},
        {R"({"NStars":"3"})", R"(The stored value "3" is not a whole number within range (member "NStars"))"},
        {R"({"NStars":1.5})", R"(The stored value 1.5 is not a whole number within range (member "NStars"))"},
        {R"({"NStars":1e2})", R"(The stored value 100.0 is not a whole number within range (member "NStars"))"},
        {R"({"NStars":2147483648})",
         R"(The stored value 2147483648 is not a whole number within range (member "NStars"))"},
        {R"({"BitDepth":"16"})", R"(The stored value "16" is not a whole number within range (member "BitDepth"))"},
        {R"({"MedianFwhm":"nan"})", R"(The stored value "nan" is not a number (member "MedianFwhm"))"},
        {R"({"MedianFwhm":null})", R"(The stored value null is not a number (member "MedianFwhm"))"},
        {R"({"PsfFwhm":true})", R"(The stored value true is not a number (member "PsfFwhm"))"},
        {R"({"Measured":1})", R"(The stored value 1 is not true or false (member "Measured"))"},
        {R"({"Measured":null})", R"(The stored value null is not true or false (member "Measured"))"},
        {R"({"Path":5})", R"(The stored value 5 is not a text (member "Path"))"},
        {R"({"Object":[]})", R"(The stored value [] is not a text (member "Object"))"},
        {R"({"Reasons":"soft"})", R"(The stored value "soft" is not a list of texts (member "Reasons"))"},
        {R"({"Reasons":[1]})", R"(The stored value 1 is not a text (member "Reasons"))"},
        {R"({"ShapeSignature":[1,null]})", R"(The stored value null is not a number (member "ShapeSignature"))"},
        {R"({"ShapeSignature":{}})", R"(The stored value {} is not a list of numbers (member "ShapeSignature"))"},
        {R"({"Field":3})", R"(The stored value 3 is not an object (member "Field"))"},
        {R"({"Field":{"Count":[1.5]}})",
         R"(The stored value 1.5 is not a whole number within range (member "Count") (member "Field"))"},
        {R"({"Plate":"x"})", R"(The stored plate solution is not a JSON object (member "Plate"))"},
        {R"({"Plate":{"Matched":"many"}})",
         R"(The stored value "many" is not a whole number within range (member "Plate"))"},
        {R"([1])", R"(The stored frame record [1] is not a JSON object)"},
        {R"("text")", R"(The stored frame record "text" is not a JSON object)"},
        {R"({"NStars":1,})", R"(The stored record is not valid JSON (error at byte 13))"},
        {"// note\n{}", R"(The stored record is not valid JSON (error at byte 1))"},
        {R"({} {})", R"(The stored record is not valid JSON (error at byte 4))"},
        {R"({"Path":"\udc80"})", R"(The stored record is not valid JSON (error at byte 15))"},
        {R"({"MedianFwhm":1e999})", R"(The stored record is not valid JSON (a number is out of range))"},
        {"", R"(The stored record is not valid JSON (error at byte 1))"},
    };
    for (const auto& [text, message] : cases) {
        // The full message is compared, so a change of wording in the reader must be repeated in
        // this table.
        EXPECT_THAT([&] { FrameResult::FromJsonText(text); }, ThrowsMessage<InvalidDataException>(StrEq(message)))
            << text;
    }
}

TEST(Grid, FromArrayTakesOverTheValues) {
    std::vector<float> values = {1, 2, 3, 4, 5, 6};
    // Taken before the move. Finding the same address in the grid shows that the buffer was handed
    // over and not copied.
    const float* data = values.data();
    const Grid grid = Grid::FromArray(std::move(values), 2, 3);
    EXPECT_EQ(grid.Values.data(), data);
    EXPECT_EQ(grid.Rows, 2);
    EXPECT_EQ(grid.Cols, 3);
    EXPECT_EQ(Grid::FromArray({}, 0, 0), Grid{});

    EXPECT_THAT(
        [] {
            // Four cells are asked for and three values are given, so the sizes do not match.
            Grid::FromArray({1, 2, 3}, 2, 2);
        },
        ThrowsMessage<std::invalid_argument>(StrEq("A grid of 2 x 2 cells cannot be made from 3 values")));
    // The product of -1 and 0 is 0, which matches the empty list, so comparing the product with
    // the number of values cannot catch this. A negative side has to be refused by itself.
    EXPECT_THAT([] { Grid::FromArray({}, -1, 0); },
                ThrowsMessage<std::invalid_argument>(StrEq("A grid of -1 x 0 cells cannot be made from 0 values")));
}

TEST(IssueClass, FlagsCombineAndNameThemselves) {
    // All covers exactly these four flags. LowAltitude stays outside it, so a test against All
    // does not notice that flag.
    EXPECT_EQ(IssueClass::Roundness | IssueClass::Soft | IssueClass::Clouds | IssueClass::BrightSky, IssueClass::All);
    EXPECT_TRUE(Overlaps(IssueClass::All, IssueClass::Clouds));
    EXPECT_FALSE(Overlaps(IssueClass::All, IssueClass::LowAltitude));
    EXPECT_EQ(ToString(IssueClass::None), "None");
    EXPECT_EQ(ToString(IssueClass::Soft), "Soft");
    EXPECT_EQ(ToString(IssueClass::All), "All");
    // Combined flags are listed by name with a comma between them. When all four parts of All are
    // set, its single name replaces theirs, and only LowAltitude is added.
    EXPECT_EQ(ToString(IssueClass::Roundness | IssueClass::LowAltitude), "Roundness, LowAltitude");
    EXPECT_EQ(ToString(IssueClass::All | IssueClass::LowAltitude), "All, LowAltitude");
    // A bit without a name is printed as its number, so an unknown value still leaves a trace in
    // the output.
    EXPECT_EQ(ToString(static_cast<IssueClass>(64)), "64");
}

} // namespace
} // namespace halvorn
