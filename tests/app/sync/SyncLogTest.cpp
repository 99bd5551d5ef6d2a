/*
 * Checks the sign-in log at two levels: the text masking on plain strings, and the file that Write
 * leaves on disk inside a temporary folder. The size checks rest on one line layout: a
 * 23-character stamp, two spaces, the text, then CR LF. Contents reads in binary mode so that
 * those line ends are compared byte for byte.
 */
#include "sync/SyncLog.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace halvorn::app {
namespace {

using halvorn::testing::TempDir;

std::string Contents(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(SyncLog, RedactMasksEverySecretForm) {
    struct Case {
        std::string Text;
        std::string Masked;
    };
    // A value is replaced by its length in characters as written: a\"b counts 4 with its
    // backslash, and héllo counts 5 although é takes two bytes in UTF-8. Names match whole and in
    // either case, so mytoken and postcode keep their values.
    const Case cases[] = {
        {"/callback?token=abc&state=wxyz", "/callback?token=<3 chars>&state=<4 chars>"},
        {R"({"apiToken" : "abc"})", R"({"apiToken":"<3 chars>"})"},
        {"?refreshToken=secret1", "?refreshToken=<7 chars>"},
        {R"({"refresh_token":"a\"b"})", R"({"refresh_token":"<4 chars>"})"},
        {"orbisk://signin?TOKEN=AbC", "orbisk://signin?TOKEN=<3 chars>"},
        {R"({"ID_TOKEN":"","code":"12"})", R"({"ID_TOKEN":"<0 chars>","code":"<2 chars>"})"},
        {"password=h\u00E9llo", "password=<5 chars>"},
        {"Authorization: Bearer abc.def", "Authorization: Bearer <7 chars>"},
        {R"({"Authorization":"Basic dXNlcg=="})", R"({"Authorization":"<14 chars>"})"},
        {"GET /api/v1/list/locations -> 401 Unauthorized: nope", "GET /api/v1/list/locations -> 401 Unauthorized: nope"},
        {"mytoken=keep postcode=1234", "mytoken=keep postcode=1234"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SyncLog::Redact(c.Text), c.Masked) << c.Text;
    }
}

TEST(SyncLog, WritesPrivateLinesAndStartsAgainPastTheLimit) {
    const TempDir dir;
    SyncLog log(dir.Path() / "logs" / "signin.log");
    log.Write("first\r\nforged line");
    const std::string first = Contents(log.Path());
    // Each of CR and LF becomes one space, so the text is 5 + 2 + 11 = 18 characters and a message
    // cannot start a second log line.
    ASSERT_EQ(first.size(), 23 + 2 + 18 + 2u);
    EXPECT_EQ(first.substr(23), "  first  forged line\r\n");
    struct stat info {};
    ASSERT_EQ(stat(log.Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The limit is checked before the write: a file of exactly 262144 bytes still grows by 23 + 2
    // + 4 + 2 = 31, while one byte more makes the log start again with that line alone.
    for (const std::uintmax_t size : {262144u, 262145u}) {
        std::filesystem::resize_file(log.Path(), size);
        log.Write("next");
        const auto after = std::filesystem::file_size(log.Path());
        EXPECT_EQ(after, size == 262144u ? size + 31 : 31) << size;
    }
}

TEST(SyncLog, CutsALongLineAtFourKibibytes) {
    const TempDir dir;
    SyncLog log(dir.Path() / "signin.log");
    log.Write(std::string(5000, 'x'));
    EXPECT_EQ(std::filesystem::file_size(log.Path()), 23 + 2 + 4096 + 2u);
}

} // namespace
} // namespace halvorn::app
