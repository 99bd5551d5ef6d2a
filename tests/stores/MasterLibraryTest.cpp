/*
 * Checks how MasterLibrary remembers calibration masters in a database and ranks them for a set of
 * light frames. The table-driven part calls Score directly with hand-made MasterInfo and
 * LightProfile values; the helpers that read filters and folders out of names are tested on plain
 * strings. The MasterLibraryStore tests go the whole way: they write small FITS files, Remember
 * them, change rows through RawDb where a certain stored state is needed, and look at what
 * Candidates offers and in which order.
 */
#include "MasterFixture.h"
#include "ScanDbFixture.h"

#include "support/TempDir.h"

#include "common/ReaderErrors.h"
#include "measure/FrameResult.h"
#include "stores/MasterLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using halvorn::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::RawDb;
using testing::WriteMaster;

// Counts from midnight UTC on 1 January 2024. That is a leap year, so Day(60) is 1 March.
UtcTime Day(int days) {
    return UtcTime(std::chrono::sys_days(std::chrono::year(2024) / 1 / 1) + std::chrono::days(days));
}

// One master, one light profile and the match expected from them. FlatExposure is the exposure of
// the flat that a dark flat is meant for. The two flags default to true, so a row spells them out
// only where a known mismatch must be reported.
struct ScoreCase {
    std::string Name;
    MasterInfo Master;
    LightProfile Light;
    std::optional<double> FlatExposure;
    int Score = 0;
    std::string Why;
    bool ExposureMatches = true;
    bool FilterMatches = true;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of its raw bytes.
void PrintTo(const ScoreCase& row, std::ostream* out) {
    *out << row.Name;
}

class MasterScore : public ::testing::TestWithParam<ScoreCase> {};

// The whole match is compared, so a row pins the wording of Why and both flags along with the
// score, and the master has to come back unchanged.
TEST_P(MasterScore, AddsTheCriteriaThatMatch) {
    const auto& row = GetParam();
    const auto match = MasterLibrary::Score(row.Master, row.Light, row.FlatExposure);
    EXPECT_EQ(match, (MasterMatch{.Master = row.Master,
                                  .Score = row.Score,
                                  .Why = row.Why,
                                  .ExposureMatches = row.ExposureMatches,
                                  .FilterMatches = row.FilterMatches}));
}

// Ends in a slash because the rows append the file name directly.
const std::string Folder = "/astro/Masters/";

// Several rows sit on a boundary. An exposure of 330 s against 300 s still earns 25 points, while
// 120 s costs 20. A gain 1 apart counts, 1.5 apart does not. Dates 60 days apart earn 10, 61 days
// 5 and 181 days nothing; the 61-day row has the master later than the light, so the distance
// counts in both directions. A flat whose filter cannot be told loses 100 like one of another
// filter, but its FilterMatches stays true. A dark flat gains from the right filter and loses
// nothing for another.
INSTANTIATE_TEST_SUITE_P(
    Criteria, MasterScore,
    ::testing::Values(
        ScoreCase{"NothingKnown", {.Path = Folder + "b.fits", .Kind = MasterKind::Bias}, {}, {}, 0, ""},
        ScoreCase{"CameraIgnoringCaseAndBinning",
                  {.Path = Folder + "b.fits", .Kind = MasterKind::Bias, .Camera = "zwo asi2600mm", .Binning = 2},
                  {.Camera = "ZWO ASI2600MM", .Binning = 2},
                  {},
                  60,
                  "same camera, bin 2"},
        ScoreCase{"GainTemperatureOffsetNear",
                  {.Path = Folder + "b.fits", .Kind = MasterKind::Bias, .Gain = 100, .Offset = 30, .Temperature = -10},
                  {.Gain = 101, .Offset = 30.5, .Temperature = -5},
                  {},
                  25,
                  "gain 101, -5 \u00B0C"},
        ScoreCase{"GainTooFar",
                  {.Path = Folder + "b.fits", .Kind = MasterKind::Bias, .Gain = 100},
                  {.Gain = 101.5},
                  {},
                  0,
                  ""},
        ScoreCase{"DarkWithinATenth",
                  {.Path = Folder + "d.fits", .Kind = MasterKind::Dark, .Exposure = 300},
                  {.Exposure = 330},
                  {},
                  25,
                  "330 s"},
        ScoreCase{"DarkOfOtherExposure",
                  {.Path = Folder + "d.fits", .Kind = MasterKind::Dark, .Exposure = 300},
                  {.Exposure = 120},
                  {},
                  -20,
                  "300 s dark for 120 s lights",
                  false},
        ScoreCase{
            "DarkWithoutExposure", {.Path = Folder + "d.fits", .Kind = MasterKind::Dark}, {.Exposure = 120}, {}, 0, ""},
        ScoreCase{"BiasHasNoExposureCriterion",
                  {.Path = Folder + "b.fits", .Kind = MasterKind::Bias, .Exposure = 0.001},
                  {.Exposure = 120},
                  {},
                  0,
                  ""},
        ScoreCase{"DarkFlatWithoutFlatExposure",
                  {.Path = Folder + "df.fits", .Kind = MasterKind::DarkFlat, .Exposure = 2.5},
                  {},
                  {},
                  0,
                  "2.5 s"},
        ScoreCase{"DarkFlatForItsFlat",
                  {.Path = Folder + "df.fits", .Kind = MasterKind::DarkFlat, .Exposure = 2.5},
                  {},
                  2.6,
                  25,
                  "2.5 s"},
        ScoreCase{"DarkFlatForAnotherFlat",
                  {.Path = Folder + "df.fits", .Kind = MasterKind::DarkFlat, .Exposure = 2.5},
                  {},
                  5.125,
                  -20,
                  "2.5 s dark flat for 5.13 s flat",
                  false},
        ScoreCase{"FlatFilterFromTheName",
                  {.Path = Folder + "MasterFlat_Ha_2024.fits", .Kind = MasterKind::Flat},
                  {.Filter = "Ha"},
                  {},
                  50,
                  "filter Ha"},
        ScoreCase{"FlatOfAnotherFilterByName",
                  {.Path = Folder + "MasterFlat_Ha_2024.fits", .Kind = MasterKind::Flat},
                  {.Filter = "OIII"},
                  {},
                  -100,
                  "filter Ha, not OIII",
                  true,
                  false},
        ScoreCase{"FlatOfAnotherFilterByHeader",
                  {.Path = Folder + "MasterFlat_Ha.fits", .Kind = MasterKind::Flat, .Filter = "L"},
                  {.Filter = "Ha"},
                  {},
                  -100,
                  "filter L, not Ha",
                  true,
                  false},
        ScoreCase{"FlatFilterFromTheHeaderIgnoringCase",
                  {.Path = Folder + "flat.fits", .Kind = MasterKind::Flat, .Filter = "oiii"},
                  {.Filter = "OIII"},
                  {},
                  50,
                  "filter OIII"},
        ScoreCase{"FlatFilterUnknown",
                  {.Path = Folder + "flat_001.fits", .Kind = MasterKind::Flat},
                  {.Filter = "Ha"},
                  {},
                  -100,
                  "filter not recognised"},
        ScoreCase{"FlatFilterLettersInsideTheName",
                  {.Path = Folder + "flat_Halpha.fits", .Kind = MasterKind::Flat},
                  {.Filter = "H-alpha"},
                  {},
                  50,
                  "filter H-alpha"},
        ScoreCase{
            "FlatWithoutLightFilter", {.Path = Folder + "flat_001.fits", .Kind = MasterKind::Flat}, {}, {}, 0, ""},
        ScoreCase{"DarkFlatOfTheFilter",
                  {.Path = Folder + "MasterDarkFlat_Ha.fits", .Kind = MasterKind::DarkFlat},
                  {.Filter = "Ha"},
                  {},
                  15,
                  "filter Ha"},
        ScoreCase{"DarkFlatOfAnotherFilterLosesNothing",
                  {.Path = Folder + "MasterDarkFlat_Ha.fits", .Kind = MasterKind::DarkFlat},
                  {.Filter = "OIII"},
                  {},
                  0,
                  ""},
        ScoreCase{"SixtyDaysIsRecent",
                  {.Path = Folder + "d.fits", .Kind = MasterKind::Dark, .Date = Day(0)},
                  {.Date = Day(60)},
                  {},
                  10,
                  "recent"},
        ScoreCase{"SixtyOneDays",
                  {.Path = Folder + "d.fits", .Kind = MasterKind::Dark, .Date = Day(61)},
                  {.Date = Day(0)},
                  {},
                  5,
                  ""},
        ScoreCase{"HundredEightyOneDays",
                  {.Path = Folder + "d.fits", .Kind = MasterKind::Dark, .Date = Day(0)},
                  {.Date = Day(181)},
                  {},
                  0,
                  ""}),
    [](const auto& info) { return info.param.Name; });

TEST(MasterMatch, DisplaysNameDetailsAndShortFolder) {
    // An empty Why is replaced by a fixed phrase, so the line never shows a gap between name and
    // folder.
    const MasterMatch plain{.Master = {.Path = "/astro/Masters/Darks/MasterDark_300s.fits"}};
    EXPECT_EQ(plain.Display(), "MasterDark_300s.fits  -  no matching details in the header  \u00B7  Masters/Darks");
    const MasterMatch detailed{.Master = {.Path = "/Darks/d.fits"}, .Score = 10, .Why = "recent"};
    EXPECT_EQ(detailed.Display(), "d.fits  -  recent  \u00B7  Darks");
}

TEST(MasterLibrary, FindsFilterWordsInNames) {
    // The word "Filter" glued to the front of a filter name is dropped before the name is
    // returned.
    EXPECT_EQ(MasterLibrary::FilterInName("Flat_FilterRed.fits"), "Red");
    // The result keeps the spelling of the file name; case is ignored only when comparing.
    EXPECT_EQ(MasterLibrary::FilterInName("/x/MasterFlat_ha_2024.fits"), "ha");
    // With two filters in one name, the first one wins.
    EXPECT_EQ(MasterLibrary::FilterInName("flat-OIII+Ha.fit"), "OIII");
    // The bare word "Filter" names no filter, and neither does a running number.
    EXPECT_EQ(MasterLibrary::FilterInName("Filter_flat_001.fits"), std::nullopt);
    EXPECT_EQ(MasterLibrary::FilterInName("flat_001.fits"), std::nullopt);
    // Case and separators are ignored on both sides, so "h-Alpha" is found in "H_alpha". A match
    // still has to cover whole words: "H" is not found in "Ha".
    EXPECT_TRUE(MasterLibrary::NameHasToken("Flat_H_alpha.fits", "h-Alpha"));
    EXPECT_FALSE(MasterLibrary::NameHasToken("Flat_Ha.fits", "H"));
    // A token made of separators alone has nothing left to look for and must not match every name.
    EXPECT_FALSE(MasterLibrary::NameHasToken("Flat_Ha.fits", "--"));
    // A trailing "filter" may be attached to the token, but other letters may not, as the "SIIx"
    // line shows.
    EXPECT_TRUE(MasterLibrary::NameHasToken("Flat_OIIIfilter.fits", "OIII"));
    EXPECT_FALSE(MasterLibrary::NameHasToken("Flat_SIIx.fits", "SII"));
    // At most the last two folders are kept. A file directly under the root, or a bare name, gives
    // an empty text.
    EXPECT_EQ(MasterLibrary::ShortFolder("/astro/Masters/Darks/d.fits"), "Masters/Darks");
    EXPECT_EQ(MasterLibrary::ShortFolder("/Darks/d.fits"), "Darks");
    EXPECT_EQ(MasterLibrary::ShortFolder("/d.fits"), "");
    EXPECT_EQ(MasterLibrary::ShortFolder("d.fits"), "");
}

TEST(LightProfile, TakesTheSensorSizeAndHeaderFacts) {
    FrameResult frame;
    // The frame was measured at half size, so the profile must multiply back: 100 x 80 at bin 2
    // becomes 200 x 160, the size a master is compared with.
    frame.AnalysisBin = 2;
    frame.Width = 100;
    frame.Height = 80;
    // A blank camera name counts as unknown, while the filter below only loses its surrounding
    // blanks.
    frame.Instrument = "  ";
    frame.Filter = " Ha ";
    frame.ExpTime = "300.0";
    frame.DateObs = "2024-01-01T12:00:00";
    // This card does not read as a number, so the exposure of 300 has to come from the frame's
    // ExpTime.
    frame.Header.insert_or_assign("EXPTIME", "soon");
    // The camera's binning comes from this card and is separate from AnalysisBin, which only
    // affects the size.
    frame.Header.insert_or_assign("XBINNING", "1");
    frame.Header.insert_or_assign("SET-TEMP", "-10");
    frame.Header.insert_or_assign("GAIN", "100");
    EXPECT_EQ(LightProfile::From(frame), (LightProfile{.Camera = std::nullopt,
                                                       .Width = 200,
                                                       .Height = 160,
                                                       .Binning = 1,
                                                       .Gain = 100,
                                                       .Offset = std::nullopt,
                                                       .Temperature = -10,
                                                       .Exposure = 300,
                                                       .Filter = "Ha",
                                                       .Date = Day(0) + std::chrono::hours(12)}));
}

// Gives each test an empty folder with its own database. m_dir must be declared before m_library,
// because Db() already reads it while the library is being constructed; the same order also
// destroys the folder last.
class MasterLibraryStore : public ::testing::Test {
protected:
    fs::path Db() const { return m_dir / "scans.db"; }
    fs::path Master(const std::string& name, const testing::Cards& cards, int width = 8, int height = 6) const {
        const auto path = m_dir / "Masters" / name;
        WriteMaster(path, cards, width, height);
        return path;
    }

    TempDir m_dir;
    MasterLibrary m_library{Db()};
};

TEST_F(MasterLibraryStore, RemembersTheHeaderFacts) {
    // Some cards compete on purpose. CCD-TEMP does not read as a number, so SET-TEMP supplies the
    // temperature, and DATE-OBS is preferred to DATE. The blanks around the camera name must go.
    const auto path = Master("MasterDark_300s.fits", {{"INSTRUME", " ZWO "},
                                                      {"XBINNING", "1"},
                                                      {"GAIN", "100"},
                                                      {"CCD-TEMP", "x"},
                                                      {"SET-TEMP", "-10"},
                                                      {"EXPOSURE", "300"},
                                                      {"DATE-OBS", "2024-01-01T00:00:00.5"},
                                                      {"DATE", "2023-01-01"}});
    // The detour through ".." is resolved before the path is stored, so one file written in two
    // ways does not become two masters.
    const auto master = m_library.Remember(m_dir / "Masters/../Masters/MasterDark_300s.fits", MasterKind::Dark);
    EXPECT_EQ(master.Path, path.string());
    EXPECT_EQ(master.Camera, "ZWO");
    EXPECT_EQ(master.Width, 8);
    EXPECT_EQ(master.Height, 6);
    EXPECT_EQ(master.Binning, 1);
    EXPECT_EQ(master.Gain, 100);
    EXPECT_EQ(master.Temperature, -10);
    EXPECT_EQ(master.Exposure, 300);
    EXPECT_EQ(master.Filter, std::nullopt);
    EXPECT_EQ(master.Date, Day(0) + std::chrono::milliseconds(500));
    EXPECT_EQ(master.Size, static_cast<std::int64_t>(fs::file_size(path)));
    RawDb raw(Db());
    // The date is stored in one fixed form, with seven decimals and a "Z", whatever precision the
    // header used: ".5" becomes ".5000000".
    EXPECT_THAT(raw.Column("SELECT date_obs FROM masters"), ElementsAre("2024-01-01T00:00:00.5000000Z"));
    EXPECT_TRUE(m_library.Knows(path.string()));
}

TEST_F(MasterLibraryStore, RememberingAgainKeepsOneRowAndItsFirstDay) {
    const auto path = Master("MasterFlat.fits", {});
    m_library.Remember(path, MasterKind::Flat);
    RawDb raw(Db());
    // The value 5 stands for a time long past. After the second Remember the kind is replaced and
    // last_used moves on, but added must still be 5, which shows that the row was updated and not
    // deleted and inserted anew.
    raw.Execute("UPDATE masters SET added = 5, last_used = 5");
    m_library.Remember(path, MasterKind::DarkFlat);
    EXPECT_THAT(raw.Column("SELECT kind || ' ' || added FROM masters"), ElementsAre("DarkFlat 5"));
    EXPECT_THAT(raw.Column("SELECT last_used > 5 FROM masters"), ElementsAre("1"));
    m_library.Forget(path.string());
    EXPECT_FALSE(m_library.Knows(path.string()));
}

TEST_F(MasterLibraryStore, AnUnreadableMasterWritesNothing) {
    // These few bytes are far less than the 2880 of one FITS header block. A damaged file and a
    // missing one fail with different exceptions, and neither may leave a row behind.
    halvorn::testing::WriteBytes(m_dir / "broken.fits", "SIMPLE  =");
    EXPECT_THROW(m_library.Remember(m_dir / "broken.fits", MasterKind::Dark), InvalidDataException);
    EXPECT_THROW(m_library.Remember(m_dir / "gone.fits", MasterKind::Dark), fs::filesystem_error);
    RawDb raw(Db());
    EXPECT_THAT(raw.Column("SELECT path FROM masters"), IsEmpty());
}

// A master cut after its header reads like a sound one until its pixels are needed: it is refused when it is
// remembered, naming the file and what it lacks, and so it is never offered.
TEST_F(MasterLibraryStore, AMasterWithoutItsPixelsIsRefused) {
    const auto path = Master("MasterDark_300s.fits", {{"EXPTIME", "300"}});
    // A FITS file is made of blocks of 2880 bytes and this short header fills one, so the cut
    // keeps the header whole and removes all pixels. The 96 bytes missing are 8 x 6 pixels of 2
    // bytes each.
    fs::resize_file(path, 2880);
    EXPECT_THAT([&] { m_library.Remember(path, MasterKind::Dark); },
                ::testing::ThrowsMessage<InvalidDataException>(
                    "The master " + path.string() + " cannot be used: it holds 0 of the 96 bytes of pixels its header "
                                                    "announces."));
    // Unusable returns the bare reason; Remember wraps it in a sentence with the path.
    EXPECT_EQ(MasterLibrary::Unusable(path), "it holds 0 of the 96 bytes of pixels its header announces");
    EXPECT_THAT(m_library.Candidates(MasterKind::Dark, LightProfile{.Width = 8, .Height = 6}, std::nullopt),
                IsEmpty());
}

TEST_F(MasterLibraryStore, CandidatesAreExistingMastersOfTheLightsSizeBestFirst) {
    const auto old = Master("Dark_old.fits", {{"EXPTIME", "300"}});
    const auto used = Master("Dark_used.fits", {{"EXPTIME", "300"}});
    const auto best = Master("Dark_best.fits", {{"EXPTIME", "300"}, {"GAIN", "100"}});
    const auto gone = Master("Dark_gone.fits", {{"EXPTIME", "300"}, {"GAIN", "100"}});
    // One row shorter than the lights, so it must be left out although its exposure fits.
    const auto other = Master("Dark_other.fits", {{"EXPTIME", "300"}}, 8, 5);
    const auto flat = Master("Flat.fits", {});
    for (const auto& path : {old, used, best, gone, other})
        m_library.Remember(path, MasterKind::Dark);
    m_library.Remember(flat, MasterKind::Flat);
    // Removed only after it was remembered: its row still exists and would score as high as the
    // best one, so only a check for the file itself can keep it out.
    fs::remove(gone);
    RawDb raw(Db());
    // All rows get the same last use first, then one gets a later one, so the order of equal
    // scores does not depend on how fast the test ran.
    raw.Execute("UPDATE masters SET last_used = 100");
    raw.Execute(fmt::format("UPDATE masters SET last_used = 200 WHERE path = '{}'", used.string()));

    const auto matches = m_library.Candidates(
        MasterKind::Dark, LightProfile{.Width = 8, .Height = 6, .Gain = 100, .Exposure = 300}, std::nullopt);
    std::vector<std::string> order;
    for (const auto& match : matches)
        order.push_back(match.Master.FileName() + " " + std::to_string(match.Score));
    // The best master gets 25 for the exposure and 15 for the gain, 40 in all. The other two tie
    // at 25, and the one used more recently comes first.
    EXPECT_THAT(order, ElementsAre("Dark_best.fits 40", "Dark_used.fits 25", "Dark_old.fits 25"));
    // A missing file is passed over but not forgotten, so a master on a drive that is not mounted
    // now can be offered again later.
    EXPECT_TRUE(m_library.Knows(gone.string()));

    // Touch sets the last use to the present, far beyond 200, so this master overtakes the other
    // one with 25 points. It takes second place and not first, because the score is compared
    // before the last use.
    m_library.Touch(old.string());
    const auto touched = m_library.Candidates(
        MasterKind::Dark, LightProfile{.Width = 8, .Height = 6, .Gain = 100, .Exposure = 300}, std::nullopt);
    ASSERT_EQ(touched.size(), 3u);
    EXPECT_EQ(touched[1].Master.Path, old.string());
}

TEST_F(MasterLibraryStore, AStoredDateThatDoesNotReadCountsAsNoDate) {
    const auto dated = Master("Bias_a.fits", {{"DATE-OBS", "2024-01-01"}});
    const auto damaged = Master("Bias_b.fits", {{"DATE-OBS", "2024-01-01"}});
    m_library.Remember(dated, MasterKind::Bias);
    m_library.Remember(damaged, MasterKind::Bias);
    RawDb raw(Db());
    // Only one of two otherwise equal masters is damaged, so any difference in the results comes
    // from the date.
    raw.Execute(fmt::format("UPDATE masters SET date_obs = 'last Tuesday' WHERE path = '{}'", damaged.string()));
    const auto matches =
        m_library.Candidates(MasterKind::Bias, LightProfile{.Width = 8, .Height = 6, .Date = Day(1)}, std::nullopt);
    // The unreadable date costs the master its points for age, but must neither remove it from the
    // list nor make the whole query fail.
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].Master.Path, dated.string());
    EXPECT_EQ(matches[0].Why, "recent");
    EXPECT_EQ(matches[1].Master.Date, std::nullopt);
    // Nothing else in the profile can be compared with these masters, so without a date no points
    // remain.
    EXPECT_EQ(matches[1].Score, 0);
}

} // namespace
} // namespace halvorn::app
