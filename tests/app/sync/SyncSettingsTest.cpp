/*
 * Loads the sync settings from temporary folders and checks both the returned object and the JSON
 * file that Load leaves behind. A Place carries the folder, the built-in address and, optionally,
 * the address chosen in Settings; the environment variable is the remaining input. Because the
 * environment belongs to the whole process, each test holds a ServerVariable while it calls Load,
 * even when it wants the variable absent.
 */
#include "sync/SyncSettings.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace halvorn::app {
namespace {

using halvorn::testing::TempDir;

constexpr const char* Default = "https://orbisk.invalid";

// Sets ORBISK_BASE_URL for one test and clears it afterwards.
class ServerVariable {
public:
    // A null value removes the variable, so a test does not depend on what the shell that started
    // it had exported. The destructor also removes it and does not bring back an earlier value.
    explicit ServerVariable(const char* value) {
        if (value == nullptr) {
            unsetenv("ORBISK_BASE_URL");
        } else {
            setenv("ORBISK_BASE_URL", value, 1);
        }
    }
    ~ServerVariable() { unsetenv("ORBISK_BASE_URL"); }
};

std::string Contents(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Creates the parent folder first, because an ofstream does not create missing folders and would
// write nothing. Binary mode keeps the byte order mark and line ends as given.
void Put(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(SyncSettings, FirstStartWritesTheSixKeysWithANewInstallId) {
    const ServerVariable none(nullptr);
    const TempDir dir;
    const SyncSettings::Place place{dir.Path() / "Halvorn", Default};
    const SyncSettings settings = SyncSettings::Load(place);
    EXPECT_EQ(settings.BaseUrl, Default);
    EXPECT_EQ(settings.ServerSource, "default");
    // regex_match must cover the whole string, so this demands exactly 32 lower-case hexadecimal
    // digits.
    EXPECT_TRUE(std::regex_match(*settings.InstallId, std::regex("[0-9a-f]{32}")));
    const std::string text = Contents(SyncSettings::FilePath(place.Folder));
    // The file is compared as exact text: key order, two-space indent, CR LF between lines and no
    // line end after the last brace. ServerSource is worked out on loading and is not among the
    // keys.
    EXPECT_EQ(text, "{\r\n  \"BaseUrl\": \"https://orbisk.invalid\",\r\n  \"LocationId\": null,\r\n"
                    "  \"EquipmentId\": null,\r\n  \"Labels\": \"\",\r\n  \"Folder\": \"\",\r\n  \"InstallId\": \"" +
                        *settings.InstallId + "\"\r\n}");
    EXPECT_EQ(std::filesystem::status(place.Folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // A second load must read the stored id back; a new one on each start would make one
    // installation look like many.
    EXPECT_EQ(SyncSettings::Load(place).InstallId, settings.InstallId);
}

TEST(SyncSettings, DamagedOrBlankFilesAreReplaced) {
    const ServerVariable none(nullptr);
    struct Case {
        std::string Text;
        bool KeepsLabels;
    };
    // Text that does not parse, or a known key of the wrong type such as LocationId "5", discards
    // the whole file and its labels. A blank or null InstallId is milder: only the id is made anew
    // and the labels stay. The last row also shows that a leading UTF-8 byte order mark is
    // accepted.
    const Case cases[] = {
        {"not json", false},
        {R"({"LocationId":"5","Labels":"kept"})", false},
        {R"({"InstallId":"   ","Labels":"kept","BaseUrl":"https://other.example","ServerSource":"x"})", true},
        {"\xEF\xBB\xBF{\"InstallId\":null,\"Labels\":\"kept\"}", true},
    };
    for (const auto& c : cases) {
        const TempDir dir;
        const SyncSettings::Place place{dir.Path(), Default};
        Put(SyncSettings::FilePath(dir.Path()), c.Text);
        const SyncSettings settings = SyncSettings::Load(place);
        EXPECT_EQ(settings.InstallId->size(), 32u) << c.Text;
        EXPECT_EQ(settings.BaseUrl, Default) << c.Text;
        const auto stored = nlohmann::json::parse(Contents(SyncSettings::FilePath(dir.Path())));
        EXPECT_EQ(stored["InstallId"], *settings.InstallId) << c.Text;
        EXPECT_EQ(stored["Labels"], c.KeepsLabels ? "kept" : "") << c.Text;
        EXPECT_FALSE(stored.contains("ServerSource")) << c.Text;
        if (c.Text.find("other.example") != std::string::npos) {
            EXPECT_EQ(stored["BaseUrl"], "https://other.example");
        }
    }
}

TEST(SyncSettings, TheVariableChoosesTheServerOnlyWhenItIsSafe) {
    struct Case {
        const char* Value;
        std::string BaseUrl;
        std::string Source;
        std::string Note;
    };
    // Surrounding blanks are trimmed but a trailing slash is kept. A value of blanks counts as not
    // set and gives no note, whereas a refused address falls back to the default and leaves a note
    // with the reason.
    const Case cases[] = {
        {"  https://orbisk.example/  ", "https://orbisk.example/", "ORBISK_BASE_URL", ""},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080", "ORBISK_BASE_URL", ""},
        {"   ", Default, "default", ""},
        {"http://orbisk.example", Default, "default",
         "ORBISK_BASE_URL is not used: plain http is allowed only to this computer."},
        {"ftp://orbisk.example", Default, "default", "ORBISK_BASE_URL is not used: it is not an https address."},
    };
    for (const auto& c : cases) {
        const ServerVariable variable(c.Value);
        const TempDir dir;
        const SyncSettings settings = SyncSettings::Load({dir.Path(), Default});
        EXPECT_EQ(settings.BaseUrl, c.BaseUrl) << c.Value;
        EXPECT_EQ(settings.ServerSource, c.Source) << c.Value;
        EXPECT_EQ(settings.ServerNote, c.Note) << c.Value;
    }
}

// The address set in Settings comes first, ORBISK_BASE_URL next, the build's last; each one only when safe, and a
// refused one says why.
TEST(SyncSettings, TheAddressOfSettingsComesBeforeTheVariable) {
    struct Case {
        const char* Chosen;
        const char* Variable;
        std::string BaseUrl;
        std::string Source;
        std::string Note;
    };
    // A refusal does not end the search. In the last row orbisk.example has no scheme, so the
    // variable supplies the server, yet the note about Settings remains; an empty choice passes on
    // to the variable without a note.
    const Case cases[] = {
        {" http://127.0.0.1:9000 ", "https://orbisk.example", "http://127.0.0.1:9000", "Settings", ""},
        {"", "https://orbisk.example", "https://orbisk.example", "ORBISK_BASE_URL", ""},
        {"http://orbisk.example", nullptr, Default, "default",
         "The service address in Settings is not used: plain http is allowed only to this computer."},
        {"orbisk.example", "https://orbisk.example", "https://orbisk.example", "ORBISK_BASE_URL",
         "The service address in Settings is not used: it is not an https address."},
    };
    for (const auto& c : cases) {
        const ServerVariable variable(c.Variable);
        const TempDir dir;
        const SyncSettings settings = SyncSettings::Load({dir.Path(), Default, c.Chosen});
        EXPECT_EQ(settings.BaseUrl, c.BaseUrl) << c.Chosen;
        EXPECT_EQ(settings.ServerSource, c.Source) << c.Chosen;
        EXPECT_EQ(settings.ServerNote, c.Note) << c.Chosen;
    }
}

} // namespace
} // namespace halvorn::app
