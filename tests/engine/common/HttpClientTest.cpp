/*
 * Checks which addresses HttpClient allows and how it resolves a reference against a base address,
 * without opening a connection.
 */
#include "common/HttpClient.h"

#include <gtest/gtest.h>

#include <string>

namespace halvorn {
namespace {

TEST(HttpClient, AllowsHttpsAndPlainHttpOnlyToLoopback) {
    for (const char* address : {"https://example.com/stardb.json", "HTTPS://example.com", "http://127.0.0.1:8080/x",
                                "http://127.45.0.9/x", "http://localhost/x", "http://LOCALHOST:1/x", "http://[::1]/x",
                                // libcurl reads these as 127.0.0.1 and connects there
                                "http://127.1/x", "http://2130706433/x"}) {
        // In 127.1 the missing middle bytes are zero, and 2130706433 is 127 * 16777216 + 1, so
        // both mean 127.0.0.1.
        EXPECT_TRUE(HttpClient::IsAllowedAddress(address)) << address;
    }
    for (const char* address : {"http://example.com/x", "http://128.0.0.1/x", "http://127.0.0.1.example.com/x",
                                "http://localhost.example.com/x", "http://[::2]/x", "ftp://127.0.0.1/x",
                                "file:///etc/passwd", "stardb.json", ""}) {
        // Some hosts here merely begin with a loopback name, so the whole host has to be compared.
        // A loopback host does not help a scheme such as ftp.
        EXPECT_FALSE(HttpClient::IsAllowedAddress(address)) << address;
    }
}

TEST(HttpClient, ResolvesReferencesAgainstTheListingAddress) {
    const std::string base = "https://example.com/sky/stardb.json?x=1";
    // The last part of the base path and its query are dropped before the reference is added.
    EXPECT_EQ(HttpClient::Resolve(base, "starsolve.vddb.zst"), "https://example.com/sky/starsolve.vddb.zst");
    EXPECT_EQ(HttpClient::Resolve(base, "../files/db.zst"), "https://example.com/files/db.zst");
    EXPECT_EQ(HttpClient::Resolve(base, "/db.zst"), "https://example.com/db.zst");
    EXPECT_EQ(HttpClient::Resolve(base, "//other.org/db.zst"), "https://other.org/db.zst");
    // Resolve does not judge its result: IsAllowedAddress refuses plain http to this host, so a
    // resolved address needs a check of its own.
    EXPECT_EQ(HttpClient::Resolve(base, "http://example.com/db.zst"), "http://example.com/db.zst");
    EXPECT_THROW(HttpClient::Resolve("not an address", "db.zst"), HttpClient::Failure);
}

} // namespace
} // namespace halvorn
