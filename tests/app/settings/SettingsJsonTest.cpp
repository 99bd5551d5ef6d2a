/*
 * Tests SettingsJson::Read and Write on strings alone, with no file involved. Write turns a record
 * into the full text, from which MemberLine cuts a single member for comparison; Read turns text
 * back into a record or throws SettingsFormatError. The tests hold Write to plain ASCII and short
 * numbers, and Read to messages that give away nothing of the file's content. The last test covers
 * ToString, a one-line form for people that is not the JSON.
 */
#include "settings/SettingsJson.h"

#include "SettingsPrinters.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace halvorn::app {
namespace {

// The line of one top-level member as the file holds it.
std::string MemberLine(const AppSettings& settings, const std::string& key) {
    const auto text = SettingsJson::Write(settings);
    // Exactly two spaces before the quote match a top-level member only; nested ones are indented
    // deeper.
    const auto start = text.find("\r\n  \"" + key + "\": ");
    EXPECT_NE(start, std::string::npos) << key;
    // start points at the break before the line, so the search for the closing break begins two
    // characters on. The result keeps the indentation and the trailing comma, as in '
    // "SkyDensity": 0.1,'.
    const auto end = text.find("\r\n", start + 2);
    return text.substr(start + 2, end - start - 2);
}

TEST(SettingsJson, TextsAreWrittenAsPlainAsciiAndReadBackUnchanged) {
    const std::string path = "C:\\Sky\\Fl\u00e4ts <1> & 'ha'+`oiii` \"x\"\t\n\r\b\f\x01\x7f \U0001F52D";
    const AppSettings settings{.TemporaryFolder = path};
    EXPECT_EQ(MemberLine(settings, "TemporaryFolder"),
              R"(  "TemporaryFolder": "C:\\Sky\\Fl\u00E4ts \u003C1\u003E \u0026 \u0027ha\u0027\u002B\u0060oiii\u0060 )"
              R"(\u0022x\u0022\t\n\r\b\f\u0001\u007F \uD83D\uDD2D",)");
    EXPECT_EQ(SettingsJson::Read(SettingsJson::Write(settings))->TemporaryFolder, path);
}

TEST(SettingsJson, TextThatIsNotUtf8IsWrittenAsReplacementCharacters) {
    const AppSettings settings{.SkyFont = "a\xff\xc3z"};
    // 0xff cannot occur in UTF-8, and 0xc3 wants a continuation byte, which z is not. Both bytes
    // become one U+FFFD apiece, and z is kept.
    EXPECT_EQ(MemberLine(settings, "SkyFont"), R"(  "SkyFont": "a\uFFFD\uFFFDz",)");
}

TEST(SettingsJson, NumbersTakeTheShortestFormThatReadsBack) {
    // Exponents take a capital E, a sign and at least two digits, and whole numbers have no ".0".
    // 1/3 needs sixteen digits to read back as the same double.
    const std::pair<double, const char*> cases[] = {
        {1280.0, "1280"}, {0.1, "0.1"},    {0.6, "0.6"},   {1.0 / 3, "0.3333333333333333"},
        {1e-7, "1E-07"},  {1e20, "1E+20"}, {-2.5, "-2.5"}, {123456789012345.0, "123456789012345"},
    };
    for (const auto& [number, text] : cases) {
        EXPECT_EQ(MemberLine(AppSettings{.SkyDensity = number}, "SkyDensity"),
                  std::string("  \"SkyDensity\": ") + text + ",");
        // Compared exactly, since the short form may not lose a bit.
        EXPECT_EQ(SettingsJson::Read(SettingsJson::Write(AppSettings{.SkyDensity = number}))->SkyDensity, number);
    }
}

TEST(SettingsJson, NestedRecordsFillMissingKeysWithTheirOwnDefaults) {
    const auto settings = SettingsJson::Read(R"({"Tools": {"BlurPsf": 5}, "Frame": {"Style": "Museum",
        "LogoPlace": "TopLeft"}, "RecentFolders": [{"Path": "/m31"}], "RejectFor": 5})");
    ASSERT_TRUE(settings);
    // Keys absent from Tools take the defaults of SavedTools; without a Tools key the member would
    // stay empty.
    EXPECT_EQ(settings->Tools, (SavedTools{.BlurPsf = 5}));
    EXPECT_EQ(settings->Frame, (SavedFrame{.Style = "Museum", .LogoPlace = "TopLeft"}));
    ASSERT_EQ(settings->RecentFolders.size(), 1u);
    EXPECT_EQ(settings->RecentFolders[0], (RecentFolder{.Path = "/m31"}));
    EXPECT_EQ(settings->RecentFolders[0].Scanned.ToString(), "0001-01-01T00:00:00");
    EXPECT_EQ(settings->RejectFor, IssueClass::Roundness | IssueClass::Clouds);

    // The names stay texts when written again, and every key of the nested records is written.
    const auto text = SettingsJson::Write(*settings);
    EXPECT_NE(text.find("    \"Style\": \"Museum\",\r\n"), std::string::npos);
    EXPECT_NE(text.find("    \"LogoPlace\": \"TopLeft\",\r\n"), std::string::npos);
    // Parsed with the key order kept, because the order is compared below.
    const auto tools = nlohmann::ordered_json::parse(text)["Tools"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : tools.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"BlurStars",
                                              "BlurNonstellar",
                                              "BlurHalos",
                                              "BlurAutoPsf",
                                              "BlurPsf",
                                              "BlurCorrectOnly",
                                              "StarUnscreen",
                                              "DenoiseStrength",
                                              "DenoiseIterations",
                                              "DenoiseSeparateColor",
                                              "DenoiseSeparateFrequency",
                                              "DenoiseHfIntensity",
                                              "DenoiseHfColor",
                                              "DenoiseLfIntensity",
                                              "DenoiseLfColor",
                                              "DenoiseScale",
                                              "GradientMethod",
                                              "GradientDivide",
                                              "GradientLocal",
                                              "GradientSmoothing",
                                              "GradientDegree",
                                              "GradientSmoothness"}));
    EXPECT_EQ(tools["BlurPsf"], 5);
}

TEST(SettingsJson, ErrorsSayWhatIsWrongAndQuoteNoPartOfTheFile) {
    struct Case {
        const char* Name;
        std::string Text;
        std::string Private; // what the file holds that the message must not repeat
        std::string Message;
    };
    // Byte positions count from 1. The text up to the unknown word is ten bytes long, so the word
    // starts at byte 11. Where the text stops too early, the position is one past its end: 47 for
    // a text of 46 bytes. The integers sit one step outside their ranges: -2147483649 for 32 bits
    // and 9223372036854775808 for 64.
    const Case cases[] = {
        {"missing value", R"({"TemporaryFolder": "/home/private", "Width": })", "private",
         "the settings file is not valid JSON (error at byte 47)"},
        {"unknown literal", R"({"Width": secretword})", "secret",
         "the settings file is not valid JSON (error at byte 11)"},
        {"text that is not UTF-8", "{\"SkyFont\": \"private\xff\"}", "private",
         "the settings file is not valid JSON (error at byte 21)"},
        {"unclosed text", R"({"SkyFont": "private)", "private",
         "the settings file is not valid JSON (error at byte 21)"},
        {"number too large for a double", R"({"Width": 12345e999})", "12345",
         "the settings file is not valid JSON (a number is out of range)"},
        {"not an object", "54321", "54321", "an object was expected"},
        {"text for a number", R"({"Width": "private"})", "private", "a number was expected"},
        {"integer out of range", R"({"KeptRecentStacks": -2147483649})", "2147483649", "an integer is out of range"},
        {"64-bit integer out of range", R"({"GearEquipment": {"private": 9223372036854775808}})", "private",
         "an integer is out of range"},
        {"nesting deeper than 64", R"({"private": )" + std::string(64, '[') + std::string(64, ']') + "}", "private",
         "the settings nest too deeply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            SettingsJson::Read(c.Text);
            // Reached only when Read returns instead of throwing. An exception of another type
            // passes the catch and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const SettingsFormatError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message, c.Message);
            // Private has to be a piece of Text in a new case too; otherwise this check passes
            // without testing anything.
            EXPECT_EQ(message.find(c.Private), std::string::npos) << message;
        }
    }
}

TEST(SettingsJson, IntegersReadTheirWholeRange) {
    EXPECT_EQ(SettingsJson::Read(R"({"KeptRecentStacks": -2147483648})")->KeptRecentStacks, -2147483648LL);
    // The limit comes from numeric_limits because 9223372036854775808, which C++ reads before
    // applying the minus, does not fit a signed 64-bit literal.
    EXPECT_EQ(SettingsJson::Read(R"({"GearEquipment": {"a": -9223372036854775808}})")->GearEquipment["a"],
              std::numeric_limits<std::int64_t>::min());
}

TEST(SettingsJson, RecordsPrintOnOneLine) {
    // Members appear in the order of the JSON keys, with = between name and value; entries of a
    // map keep the colon, as the check on WorkflowFrameSets below shows.
    EXPECT_EQ((RecentFolder{.Path = "/m31", .Frames = 3}).ToString(),
              R"(RecentFolder { Path = "/m31", Subfolders = false, Scanned = "0001-01-01T00:00:00", Frames = 3 })");
    ScreeningProfile profile;
    profile.Name = "Night 1";
    EXPECT_EQ(profile.ToString(), R"(ScreeningProfile { Name = "Night 1", Trail = 0.15, GlowWarning = 0.2, )"
                                  R"(MinAltitude = 20, DimmerStarsPercent = 20, RigSoftRatio = 1.6, )"
                                  R"(SessionFwhmRatio = 1.3, HaloRatio = 1.3, MaxFwhm = 0, MaxFwhmInPixels = false })");
    AppSettings settings;
    settings.WorkflowFrameSets["M31|HA"] = 1;
    settings.CalibrationFolders = {"/a", "/b"};
    const auto text = settings.ToString();
    EXPECT_TRUE(text.starts_with("AppSettings { Width = 1280, Height = 800, X = null, ")) << text;
    EXPECT_NE(text.find(R"(CalibrationFolders = ["/a", "/b"], WorkflowFrameSets = { "M31|HA": 1 }, )"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

} // namespace
} // namespace halvorn::app
