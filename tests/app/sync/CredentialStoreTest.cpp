/*
 * Checks how a sign-in is kept on disk: CredentialStore writes a JSON file whose token is sealed
 * with a key that KeyFileStore holds in a separate folder. The tests save through the real stores,
 * inspect or spoil the files directly, and load again. A seal that cannot be opened must read as
 * no sign-in, while a token found in the clear is sealed by the load itself.
 */
#include "sync/CredentialStore.h"

#include "sync/KeyFileStore.h"
#include "sync/TokenProtector.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace halvorn::app {
namespace {

using halvorn::testing::TempDir;

// A file that cannot be opened gives an empty string and no error.
std::string Contents(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

unsigned Mode(const std::filesystem::path& path) {
    // Zeroed, so a failed stat records a failure and returns 0. The mask drops the file type bits,
    // turning 0100600 into 0600.
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

// The order of the members matters: both paths are built from Dir, and Store is given Keys, so
// Keys is made before Store and destroyed after it.
struct Folders {
    TempDir Dir;
    KeyFileStore Keys{Dir.Path() / "local"};
    CredentialStore Store{Dir.Path() / "roaming", Keys};
};

TEST(CredentialStore, SavesTheTokenSealedInPrivateFiles) {
    Folders folders;
    folders.Store.Save("secret-api-token", "ada", "https://orbisk.example");
    const std::string text = Contents(folders.Store.FilePath());
    EXPECT_EQ(text.find("secret-api-token"), std::string::npos);
    const auto file = nlohmann::json::parse(text);
    // The clear field stays in the file but empty; the sealed token is kept in apiTokenProtected.
    EXPECT_EQ(file["apiToken"], "");
    EXPECT_EQ(file["username"], "ada");
    EXPECT_EQ(Mode(folders.Store.FilePath()), 0600u);
    EXPECT_EQ(Mode(folders.Keys.FilePath()), 0600u);
    EXPECT_EQ(Mode(folders.Keys.FilePath().parent_path()), 0700u);
    EXPECT_EQ(std::filesystem::file_size(folders.Keys.FilePath()), 32u);

    const auto loaded = folders.Store.Load();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->ApiToken, "secret-api-token");
    EXPECT_EQ(loaded->BaseUrl, "https://orbisk.example");
    EXPECT_EQ(loaded->SavedUtc, file["savedUtc"]);
    folders.Store.Delete();
    EXPECT_FALSE(folders.Store.Load().has_value());
}

TEST(CredentialStore, FilesAndFoldersLeftOpenAreMadePrivateWhenRead) {
    Folders folders;
    folders.Store.Save("secret-api-token", "ada", "https://orbisk.example");
    namespace fs = std::filesystem;
    for (const fs::path& file : {folders.Store.FilePath(), folders.Keys.FilePath()}) {
        // Gives the files mode 0644 and their folders 0755, so the modes checked below can come
        // only from the load.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read);
        fs::permissions(file.parent_path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                fs::perms::others_read | fs::perms::others_exec);
    }
    ASSERT_TRUE(folders.Store.Load().has_value());
    for (const fs::path& file : {folders.Store.FilePath(), folders.Keys.FilePath()}) {
        EXPECT_EQ(Mode(file), 0600u) << file;
        EXPECT_EQ(Mode(file.parent_path()), 0700u) << file;
    }
}

TEST(CredentialStore, AClearFileOfAnEarlierVersionIsRewrittenSealed) {
    Folders folders;
    std::filesystem::create_directories(folders.Store.FilePath().parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before Load
    // reads it.
    std::ofstream(folders.Store.FilePath())
        << R"({"apiToken":"old-clear","username":"ada","baseUrl":"https://b","savedUtc":"2025-01-02T03:04:05Z"})";
    const auto loaded = folders.Store.Load();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->ApiToken, "old-clear");
    // Load alone must have rewritten the file, as nothing here calls Save. The old savedUtc has to
    // survive, not be replaced by the time of rewriting.
    const auto file = nlohmann::json::parse(Contents(folders.Store.FilePath()));
    EXPECT_EQ(file["apiToken"], "");
    EXPECT_NE(file["apiTokenProtected"], "");
    EXPECT_EQ(file["username"], "ada");
    EXPECT_EQ(file["baseUrl"], "https://b");
    EXPECT_EQ(file["savedUtc"], "2025-01-02T03:04:05Z");
    EXPECT_EQ(folders.Store.Load()->ApiToken, "old-clear");
}

TEST(CredentialStore, AnotherKeyOrADamagedFileReadsAsSignedOutAndKeepsTheFile) {
    struct Case {
        const char* What;
        void (*Spoil)(Folders&);
    };
    // The 32 'k' bytes have the length of a real key, so that row gets past a check of the size
    // and fails when the seal is opened.
    const Case cases[] = {
        {"another user's key", [](Folders& f) { std::ofstream(f.Keys.FilePath()) << std::string(32, 'k'); }},
        {"no key at all", [](Folders& f) { std::filesystem::remove(f.Keys.FilePath()); }},
        {"not json", [](Folders& f) { std::ofstream(f.Store.FilePath()) << "{"; }},
        {"altered seal",
         [](Folders& f) {
             auto file = nlohmann::json::parse(Contents(f.Store.FilePath()));
             std::string sealed = file["apiTokenProtected"];
             // Changes the character whatever it was: 'A' becomes 'B' and anything else becomes
             // 'A'. Writing one fixed letter could leave the seal as it was.
             sealed[20] = sealed[20] == 'A' ? 'B' : 'A';
             file["apiTokenProtected"] = sealed;
             std::ofstream(f.Store.FilePath()) << file.dump();
         }},
    };
    for (const auto& c : cases) {
        Folders folders;
        folders.Store.Save("token-1", "ada", "https://b");
        c.Spoil(folders);
        // Taken after the spoiling, since the spoiled text is what must survive. A load that
        // deleted the file would lose a sign-in that the right key could still open.
        const std::string before = Contents(folders.Store.FilePath());
        EXPECT_FALSE(folders.Store.Load().has_value()) << c.What;
        EXPECT_EQ(Contents(folders.Store.FilePath()), before) << c.What;
    }
}

TEST(CredentialStore, ADamagedKeyFileIsReplacedOnTheNextSave) {
    Folders folders;
    std::filesystem::create_directories(folders.Keys.FilePath().parent_path());
    // Five bytes cannot be a 32-byte key, so the save has to replace the file before it can seal
    // the token.
    std::ofstream(folders.Keys.FilePath()) << "short";
    folders.Store.Save("token-2", "ada", "https://b");
    EXPECT_EQ(std::filesystem::file_size(folders.Keys.FilePath()), 32u);
    EXPECT_EQ(folders.Store.Load()->ApiToken, "token-2");
}

TEST(TokenProtector, Base64RoundTripsEveryLength) {
    // The lengths cover each padding: one byte over a group of three needs two '=' signs, two
    // bytes need one, and a full group none. The explicit length 3 keeps the leading zero byte,
    // which would otherwise end the string.
    for (const std::string& bytes : std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\0\xff\x10", 3)}) {
        const std::string text = TokenProtector::EncodeBase64(bytes);
        EXPECT_EQ(text.size() % 4, 0u);
        if (!bytes.empty()) {
            EXPECT_EQ(TokenProtector::DecodeBase64(text), bytes) << text;
        }
    }
    // Three characters are not a whole group of four, and '$' is outside the alphabet. Both must
    // give no value, not a partial result.
    EXPECT_FALSE(TokenProtector::DecodeBase64("abc").has_value());
    EXPECT_FALSE(TokenProtector::DecodeBase64("a$c=").has_value());
}

} // namespace
} // namespace halvorn::app
