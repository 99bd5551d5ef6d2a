/*
 * Runs AppSettings::Load and Save against a real settings file and checks both directions: which
 * text is accepted and which bytes are written. Load and Save take no path, so a test declares a
 * UserFolders first and reaches the same file through SettingsFile(). Reading is strict as a
 * whole: one bad value gives a default record and a copy named .bad, while missing keys keep their
 * defaults. Changed() supplies the filled record for the tests of nested output and of the round
 * trip. The last test kills a saving process to show that the file stays readable.
 */
#include "settings/AppSettings.h"

#include "SettingsPrinters.h"
#include "settings/SettingsJson.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using testing::UserFolders;

// Gives the raw bytes, so \r\n breaks can be compared exactly. A file that cannot be opened reads
// as empty text, without an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the caller goes on to Load.
    std::ofstream(path, std::ios::binary) << text;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        // The break goes between lines and not after the last one: "{" and "}" become "{\r\n}",
        // like a settings file, which ends right after its brace. A break is added once text is no
        // longer empty, so the first line must not be empty.
        text += (text.empty() ? "" : "\r\n") + line;
    }
    return text;
}

// A record with something other than the default in every kind of member, nested records included.
AppSettings Changed() {
    AppSettings settings;
    settings.Width = 1600.5;
    settings.X = -12;
    settings.Y = 40;
    settings.UiScale = 1.5;
    settings.UiScalePicked = true;
    // UseGpu has three states, null being the default. False here makes sure that a set false is
    // not taken for unset.
    settings.UseGpu = false;
    settings.EditorFolded = "look=curves,tools=";
    settings.CalibrationFolders = {"/data/darks", "/data/Fl\u00e4ts"};
    settings.WorkflowFrameSets["M31|HA"] = 1;
    settings.WorkflowFrameSets["M31|OIII"] = 0;
    settings.StarRemoval = "starnetastro";
    settings.Frame = SavedFrame{.Style = "Museum", .TextSize = 1.25, .Align = 2, .LogoPlace = "TopLeft"};
    settings.Tools = SavedTools{.BlurPsf = 5, .DenoiseIterations = 3};
    settings.TemporaryFolder = "/scratch/tmp";
    settings.KeptRecentStacks = 30;
    settings.FitsHandlerBefore["Progid"] = "org.gnome.Loupe";
    settings.RejectFor = IssueClass::Roundness | IssueClass::Clouds | IssueClass::LowAltitude;
    settings.SkyDensity = 0.35;
    settings.SkyColours["grid"] = "#FF8800";
    ScreeningProfile night;
    night.Name = "Night 1";
    night.HaloRatio = 1.45;
    night.MaxFwhm = 3.5;
    night.MaxFwhmInPixels = true;
    settings.Profiles = {night};
    settings.ProfileName = "Night 1";
    // One path with a semicolon and a space in it: it must come back as a single path.
    settings.RecentFolders = {{.Path = "/data/M31; /data/M33",
                               .Subfolders = true,
                               .Scanned = *DateTimeStamp::Parse("2025-03-02T23:41:07.1234567+01:00"),
                               .Frames = 42}};
    settings.MultiFolderRoot = "/data";
    settings.MoveMode = "tree";
    settings.MoveRoot = "/data/moved";
    settings.TargetOverrides["m 31"] = "M31";
    // 2^53 + 1, which a double cannot hold: a detour through double would give 9007199254740992.
    settings.GearEquipment["rig"] = 9007199254740993;
    return settings;
}

TEST(AppSettings, NoFileGivesTheDefaults) {
    UserFolders folders;
    const auto settings = AppSettings::Load();
    EXPECT_EQ(settings, AppSettings{});
    // The comparison above holds whatever the defaults are; these literals pin the values
    // themselves.
    EXPECT_EQ(settings.Width, 1280);
    EXPECT_EQ(settings.Height, 800);
    EXPECT_FALSE(settings.UiScalePicked);
    EXPECT_FALSE(settings.Frame);
    EXPECT_FALSE(settings.Tools);
    EXPECT_EQ(settings.RejectFor, IssueClass::All);
    EXPECT_EQ(settings.KeptRecentStacks, 12);
    EXPECT_EQ(settings.SummaryMove, "unusable");
    EXPECT_EQ(settings.SkyLabelBackground, 0.6);
    // Loading only reads: it must not create the roaming folder.
    EXPECT_FALSE(fs::exists(folders.Roaming()));
}

TEST(AppSettings, SavingWritesEveryKeyInOrderAndForm) {
    UserFolders folders;
    AppSettings{}.Save();
    // Compared byte for byte: key order, two-space indentation, \r\n breaks, null for unset
    // optional members, empty lists and maps on one line, and no break after the closing brace. A
    // new or renamed member, or a changed default, has to be entered here too.
    const std::string expected = Joined({
        "{",
        "  \"Width\": 1280,",
        "  \"Height\": 800,",
        "  \"X\": null,",
        "  \"Y\": null,",
        "  \"Maximized\": false,",
        "  \"UiScale\": 1,",
        "  \"UiScalePicked\": false,",
        "  \"ShowWelcome\": true,",
        "  \"LoadStoredScansAtStart\": false,",
        "  \"StartShowsRecentStacks\": false,",
        "  \"RejectOutliers\": true,",
        "  \"FullResolutionColour\": false,",
        "  \"UseGpu\": null,",
        "  \"CropCentred\": true,",
        "  \"EditorFolded\": \"\",",
        "  \"CalibrationFolders\": [],",
        "  \"WorkflowFrameSets\": {},",
        "  \"RcAstroPath\": \"\",",
        "  \"GraXpertPath\": \"\",",
        "  \"StarNetPath\": \"\",",
        "  \"DeepSnrPath\": \"\",",
        "  \"StarRemoval\": \"auto\",",
        "  \"NoiseReduction\": \"auto\",",
        "  \"Frame\": null,",
        "  \"Tools\": null,",
        "  \"TemporaryFolder\": \"\",",
        "  \"ServiceAddress\": \"\",",
        "  \"DismissedScales\": \"\",",
        "  \"KeepStacks\": false,",
        "  \"KeptRecentStacks\": 12,",
        "  \"ShowBuildUp\": true,",
        "  \"NightVision\": false,",
        "  \"ShowStackStats\": true,",
        "  \"FitsHandlerBefore\": {},",
        "  \"ShowNextSteps\": true,",
        "  \"SummaryMove\": \"unusable\",",
        "  \"RejectFor\": 15,",
        "  \"CalculateMetrics\": false,",
        "  \"UseCnn\": false,",
        "  \"CnnModel\": \"\",",
        "  \"SessionsAsTree\": true,",
        "  \"RailFolded\": false,",
        "  \"InspectorFolded\": false,",
        "  \"RailByTarget\": false,",
        "  \"SessionStretch\": false,",
        "  \"SheetDetail\": false,",
        "  \"SkyConstellations\": true,",
        "  \"SkyObjects\": true,",
        "  \"SkyGrid\": true,",
        "  \"SkyNamedStars\": true,",
        "  \"SkyDetected\": false,",
        "  \"SkyCompass\": true,",
        "  \"SkyVisibleOnly\": true,",
        "  \"SkyDensity\": 1,",
        "  \"SkyFont\": \"\",",
        "  \"SkyTextScale\": 1,",
        "  \"SkyLabelBackground\": 0.6,",
        "  \"SkyColours\": {},",
        "  \"RecentFolders\": [],",
        "  \"Profiles\": [],",
        "  \"ProfileName\": null,",
        "  \"MultiFolderRoot\": null,",
        "  \"MoveMode\": \"subfolder\",",
        "  \"RejectedSubfolder\": \"rejected\",",
        "  \"GoodSubfolder\": \"good\",",
        "  \"MoveRoot\": null,",
        "  \"TargetOverrides\": {},",
        "  \"GearEquipment\": {}",
        "}",
    });
    EXPECT_EQ(ReadFile(folders.SettingsFile()), expected);
    // += extends the file name itself, where / would name a child of it. No .part file may be left
    // beside the settings after a save.
    EXPECT_FALSE(fs::exists(fs::path(folders.SettingsFile()) += ".part"));
}

TEST(AppSettings, NestedRecordsAreWrittenInOrderOnTheirOwnLines) {
    UserFolders folders;
    Changed().Save();
    const auto text = ReadFile(folders.SettingsFile());
    const std::string recent = Joined({
        "  \"RecentFolders\": [",
        "    {",
        "      \"Path\": \"/data/M31; /data/M33\",",
        "      \"Subfolders\": true,",
        "      \"Scanned\": \"2025-03-02T23:41:07.1234567\\u002B01:00\",",
        "      \"Frames\": 42",
        "    }",
        "  ],",
        "  \"Profiles\": [",
        "    {",
        "      \"Name\": \"Night 1\",",
        "      \"Trail\": 0.15,",
        "      \"GlowWarning\": 0.2,",
        "      \"MinAltitude\": 20,",
        "      \"DimmerStarsPercent\": 20,",
        "      \"RigSoftRatio\": 1.6,",
        "      \"SessionFwhmRatio\": 1.3,",
        "      \"HaloRatio\": 1.45,",
        "      \"MaxFwhm\": 3.5,",
        "      \"MaxFwhmInPixels\": true",
        "    }",
        "  ],",
        "  \"ProfileName\": \"Night 1\",",
    });
    EXPECT_NE(text.find(recent), std::string::npos) << text;
    EXPECT_NE(text.find("  \"WorkflowFrameSets\": {\r\n    \"M31|HA\": 1,\r\n    \"M31|OIII\": 0\r\n  },"),
              std::string::npos);
    EXPECT_NE(text.find("  \"Frame\": {\r\n    \"Style\": \"Museum\",\r\n    \"TitleFont\": \"\","), std::string::npos);
    EXPECT_NE(text.find("    \"LogoOpacity\": 0.9\r\n  },\r\n  \"Tools\": {\r\n    \"BlurStars\": 0.5,"),
              std::string::npos);
    EXPECT_NE(text.find("  \"CalibrationFolders\": [\r\n    \"/data/darks\",\r\n    \"/data/Fl\\u00E4ts\"\r\n  ],"),
              std::string::npos);
    // 5 for Roundness and Clouds plus 16 for LowAltitude.
    EXPECT_NE(text.find("  \"RejectFor\": 21,"), std::string::npos);
    EXPECT_NE(text.find("  \"GearEquipment\": {\r\n    \"rig\": 9007199254740993\r\n  }\r\n}"), std::string::npos);
}

TEST(AppSettings, SavedSettingsLoadBackUnchanged) {
    UserFolders folders;
    const auto settings = Changed();
    settings.Save();
    // Load builds a new record from the file alone, so equality shows that writing and reading
    // agree on the form of what Changed() sets, down to the seven fraction digits and the offset
    // of the date.
    EXPECT_EQ(AppSettings::Load(), settings);
}

TEST(AppSettings, AScaleOtherThanOneCountsAsPickedByHand) {
    struct Case {
        const char* Text;
        double Scale;
        bool Picked;
    };
    // The first case has no UiScalePicked key: 1.5 alone sets the flag. With a scale of 1 the flag
    // in the file decides, so a 1 picked by hand stays distinct from the default 1.
    const Case cases[] = {
        {R"({"UiScale": 1.5})", 1.5, true},
        {R"({"UiScale": 1, "UiScalePicked": false})", 1, false},
        {R"({"UiScale": 1, "UiScalePicked": true})", 1, true},
        {R"({"UiScalePicked": true})", 1, true},
    };
    for (const auto& c : cases) {
        UserFolders folders;
        WriteFile(folders.SettingsFile(), c.Text);
        const auto settings = AppSettings::Load();
        EXPECT_EQ(settings.UiScale, c.Scale) << c.Text;
        EXPECT_EQ(settings.UiScalePicked, c.Picked) << c.Text;
        EXPECT_EQ(settings.Width, 1280) << c.Text;
    }
}

TEST(AppSettings, UnreadableFilesGiveTheDefaultsAndAreKeptAsBad) {
    // The object is the first level and the 64 lists follow, 65 levels in all, one more than the
    // reader takes. The depth counts even under the unknown key "Other".
    const std::string tooDeep = R"({"Other": )" + std::string(64, '[') + std::string(64, ']') + "}";
    // One wrong value refuses the whole file: the valid Width of 1000 before a trailing comma is
    // not kept. Integers must be written as plain digits, so 12.0 and 1e1 fail though both are
    // whole, and 2147483648 is one above the largest 32-bit integer. Null is refused for plain
    // numbers, flags and dates, whereas the next test shows it accepted for texts, lists and maps.
    const std::pair<const char*, std::string> cases[] = {
        {"syntax error", R"({"Width": )"},
        {"trailing comma", R"({"Width": 1000,})"},
        {"block comment", R"({"Width": 1000 /* wide */})"},
        {"line comment", "{\"Width\": 1000 // wide\n}"},
        {"text after the object", R"({"Width": 1000} {})"},
        {"empty file", ""},
        {"a list instead of an object", "[]"},
        {"null for a number", R"({"Width": null})"},
        {"null for true or false", R"({"ShowWelcome": null})"},
        {"null for an integer", R"({"KeptRecentStacks": null})"},
        {"integer with a zero fraction", R"({"KeptRecentStacks": 12.0})"},
        {"integer with a fraction", R"({"KeptRecentStacks": 12.5})"},
        {"integer with an exponent", R"({"KeptRecentStacks": 1e1})"},
        {"integer out of range", R"({"KeptRecentStacks": 2147483648})"},
        {"number in quotes", R"({"KeptRecentStacks": "12"})"},
        {"width in quotes", R"({"Width": "1280"})"},
        {"reject kinds by name", R"({"RejectFor": "Soft"})"},
        {"flag as a number", R"({"ShowWelcome": 1})"},
        {"NaN", R"({"Width": NaN})"},
        {"text as a number", R"({"SkyFont": 5})"},
        {"list as an object", R"({"CalibrationFolders": {}})"},
        {"list element of another kind", R"({"CalibrationFolders": [1]})"},
        {"record as a list", R"({"Frame": []})"},
        {"nested integer with a fraction", R"({"Tools": {"DenoiseIterations": 1.5}})"},
        {"nested null for a number", R"({"Profiles": [{"Name": "x", "Trail": null}]})"},
        {"date that is no date", R"({"RecentFolders": [{"Scanned": "yesterday"}]})"},
        {"null date", R"({"RecentFolders": [{"Scanned": null}]})"},
        {"null integer in a map", R"({"WorkflowFrameSets": {"M31|HA": null}})"},
        {"text in an integer map", R"({"GearEquipment": {"rig": "1"}})"},
        {"text that is not UTF-8", "{\"SkyFont\": \"\xff\"}"},
        {"nesting deeper than 64", tooDeep},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // Declared inside the loop, so that the .bad file of one case does not stand in for that
        // of the next.
        UserFolders folders;
        WriteFile(folders.SettingsFile(), text);
        EXPECT_EQ(AppSettings::Load(), AppSettings{});
        EXPECT_EQ(ReadFile(fs::path(folders.SettingsFile()) += ".bad"), text);
        EXPECT_EQ(ReadFile(folders.SettingsFile()), text); // left alone until the next save
    }
}

TEST(AppSettings, ReadsWhatTheFileFormatAllows) {
    // The object and 63 lists make 64 levels, the deepest nesting that is read. Width comes after
    // the nesting, so 1001 shows that reading went on past it.
    const std::string deepest = R"({"Other": )" + std::string(63, '[') + std::string(63, ']') + R"(, "Width": 1001})";
    struct Case {
        const char* Name;
        std::string Text;
        AppSettings Expected;
    };
    // What is left of the case full of nulls: null items of a list or map are dropped, so only
    // "/x" and "b" remain, and a null text or map leaves the default.
    AppSettings withNulls;
    withNulls.CalibrationFolders = {"/x"};
    withNulls.TargetOverrides["b"] = "B";
    AppSettings withOptionals;
    withOptionals.UseGpu = false;
    withOptionals.ProfileName = "Night 1";
    // 15 for All plus 16 for LowAltitude gives the 31 in the file; All does not include
    // LowAltitude.
    withOptionals.RejectFor = IssueClass::All | IssueClass::LowAltitude;
    // Keys match by exact letter case, and the last of two equal keys wins. An exponent is fine
    // for Width, a double, though it is refused for integers. The UTF-16 text is built with its
    // length because a plain C string would end at the first zero byte: 2 bytes of byte-order mark
    // and 12 characters of 2 bytes make 26.
    const Case cases[] = {
        {"the literal null", "null", {}},
        {"an empty object", "{}", {}},
        {"a byte-order mark", "\xEF\xBB\xBF{\"Width\": 1000}", {.Width = 1000}},
        {"a key in other letter case", R"({"width": 1000})", {}},
        {"the same key twice", R"({"Width": 1000, "Width": 900})", {.Width = 900}},
        {"a number with an exponent", R"({"Width": 1.5e3})", {.Width = 1500}},
        {"an unknown member", R"({"Unknown": {"deep": [1, {"x": null}]}, "Width": 1000})", {.Width = 1000}},
        {"nesting 64 deep", deepest, {.Width = 1001}},
        {"null where the record never holds null",
         R"({"SkyFont": null, "MoveMode": null, "CalibrationFolders": [null, "/x"], "SkyColours": null,
             "TargetOverrides": {"a": null, "b": "B"}, "RecentFolders": [null]})",
         withNulls},
        {"null and values where the record allows them",
         R"({"X": null, "UseGpu": false, "ProfileName": "Night 1", "Frame": null, "RejectFor": 31})", withOptionals},
        {"text escapes", R"({"SkyFont": "\u0041\\b\/\"c\u00e9"})", {.SkyFont = "A\\b/\"c\u00e9"}},
        {"UTF-16 with its byte-order mark",
         std::string("\xFF\xFE{\0\"\0W\0i\0d\0t\0h\0\"\0:\0 \0\x39\0}\0", 26),
         {.Width = 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        UserFolders folders;
        WriteFile(folders.SettingsFile(), c.Text);
        EXPECT_EQ(AppSettings::Load(), c.Expected);
        // Several cases expect plain defaults, which a refused file gives too. The missing .bad
        // file is what shows that the text was accepted.
        EXPECT_FALSE(fs::exists(fs::path(folders.SettingsFile()) += ".bad"));
    }
}

TEST(AppSettings, ThePartsOfAProfileThatAreNotStoredAreNeitherReadNorWritten) {
    UserFolders folders;
    // IsBuiltIn, Label and BuiltInLabel are passed over like unknown keys: the file cannot turn a
    // user profile into a built-in one or give it another label.
    WriteFile(folders.SettingsFile(), R"({"Profiles": [{"Name": "Mine", "IsBuiltIn": true, "Label": "Fake",
                                          "BuiltInLabel": "Fake", "HaloRatio": 1.7}, {"Name": "Bare"}]})");
    auto settings = AppSettings::Load();
    ASSERT_EQ(settings.Profiles.size(), 2u);
    EXPECT_FALSE(settings.Profiles[0].IsBuiltIn);
    EXPECT_EQ(settings.Profiles[0].Label(), "Mine");
    EXPECT_EQ(settings.Profiles[0].HaloRatio, 1.7);
    ScreeningProfile bare;
    bare.Name = "Bare";
    EXPECT_EQ(settings.Profiles[1], bare); // the constructor's values, HaloRatio 1.3 included

    settings.Save();
    // ordered_json keeps the keys as they stand in the file; the plain json type would sort them
    // and hide a wrong order.
    const auto saved = nlohmann::ordered_json::parse(ReadFile(folders.SettingsFile()));
    std::vector<std::string> keys;
    for (const auto& [key, value] : saved["Profiles"][0].items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"Name", "Trail", "GlowWarning", "MinAltitude", "DimmerStarsPercent",
                                              "RigSoftRatio", "SessionFwhmRatio", "HaloRatio", "MaxFwhm",
                                              "MaxFwhmInPixels"}));
}

TEST(AppSettings, UnknownMembersAreDroppedAtTheNextSave) {
    UserFolders folders;
    WriteFile(folders.SettingsFile(), R"({"FromANewerVersion": [1, 2], "Height": 700})");
    const auto settings = AppSettings::Load();
    EXPECT_EQ(settings.Height, 700);
    settings.Save();
    const auto text = ReadFile(folders.SettingsFile());
    EXPECT_EQ(text.find("FromANewerVersion"), std::string::npos);
    EXPECT_NE(text.find("  \"Height\": 700,"), std::string::npos);
    EXPECT_EQ(AppSettings::Load(), settings);
}

TEST(AppSettings, NumbersThatAreNotFiniteAreWrittenAsTheirDefaults) {
    UserFolders folders;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    AppSettings settings;
    // JSON has no form for infinity or NaN. The default written instead is that of the member
    // itself: 1280 for Width, null for X, 1.3 for the HaloRatio of a profile. The finite Y beside
    // X must stay 7.
    settings.Width = infinity;
    settings.UiScale = nan;
    settings.X = nan;
    settings.Y = 7;
    settings.SkyLabelBackground = -infinity;
    settings.Frame = SavedFrame{.TextSize = nan};
    ScreeningProfile profile;
    profile.Name = "Odd";
    profile.HaloRatio = infinity;
    settings.Profiles = {profile};
    settings.Save();

    const auto text = ReadFile(folders.SettingsFile());
    EXPECT_NE(text.find("  \"Width\": 1280,\r\n  \"Height\": 800,\r\n  \"X\": null,\r\n  \"Y\": 7,"),
              std::string::npos);
    EXPECT_NE(text.find("  \"UiScale\": 1,"), std::string::npos);
    EXPECT_NE(text.find("  \"SkyLabelBackground\": 0.6,"), std::string::npos);
    EXPECT_NE(text.find("    \"TextSize\": 1,"), std::string::npos);
    EXPECT_NE(text.find("      \"HaloRatio\": 1.3,"), std::string::npos);
    const auto loaded = AppSettings::Load();
    EXPECT_EQ(loaded.Width, 1280);
    EXPECT_EQ(loaded.Y, 7);
    // The NaN was written as 1, so it does not load as a scale picked by hand.
    EXPECT_FALSE(loaded.UiScalePicked);
}

TEST(AppSettings, AFailedSaveIsIgnoredAndKeepsTheValuesInMemory) {
    UserFolders folders;
    // The roaming data folder cannot be made: a file stands where it belongs.
    WriteFile(folders.Roaming(), "not a folder");
    AppSettings settings;
    settings.Width = 999;
    // Save swallows the error, so a caller goes on with the record it holds.
    EXPECT_NO_THROW(settings.Save());
    EXPECT_EQ(settings.Width, 999);
    EXPECT_EQ(ReadFile(folders.Roaming()), "not a folder");
}

TEST(AppSettings, AProcessKilledWhileSavingNeverLeavesAnUnreadableFile) {
    UserFolders folders;
    // Puts a complete file in place first, so there is something to read even when a child is
    // killed before its first save is done.
    AppSettings{.Width = 1000}.Save();
    // A fixed seed gives the same delays in every run; where the kill lands within a write still
    // varies.
    std::mt19937 random(20250302);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A large file, saved over and over, so that the kill lands in the middle of a write.
            AppSettings settings;
            // 3000 paths of 120 characters come to 360,000 bytes, before keys and indentation.
            settings.RecentFolders.assign(3000, RecentFolder{.Path = std::string(120, 'x'), .Frames = 7});
            // The loop has no exit: a child that left it would go on with the checks and rounds
            // meant for the parent. It runs until the signal ends it.
            for (int i = 0;; ++i) {
                settings.Width = 1001 + i % 1000;
                settings.Save();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 60));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is gone, so that it no longer writes while the file is read, and
        // no zombie is left.
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        std::optional<AppSettings> loaded;
        // Read throws on damaged text. Load would turn the same damage into defaults, so it is
        // called only after Read has accepted the file.
        ASSERT_NO_THROW(loaded = SettingsJson::Read(ReadFile(folders.SettingsFile())));
        ASSERT_TRUE(loaded);
        EXPECT_NE(loaded->Width, 1280);
        EXPECT_EQ(AppSettings::Load(), *loaded);
        EXPECT_FALSE(fs::exists(fs::path(folders.SettingsFile()) += ".bad"));
    }
}

} // namespace
} // namespace halvorn::app
