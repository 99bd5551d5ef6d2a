/*
 * Drives the star database store through its whole install path: fetching a listing, downloading
 * or opening a database, checking it, unpacking it and moving it into place beside a version file.
 * One real database, built and compressed once per run, supplies the bytes, sizes and digests that
 * a loopback server hands out. Tests spoil one property at a time, mostly through tables of rows,
 * so that a refusal can be traced to a single check. Most failure tests first install an older
 * database and end by checking that its bytes and version are unchanged and that no temporary file
 * is left.
 */
#include "install/SolverDatabaseStore.h"

#include "common/ReaderErrors.h"
#include "common/HttpClient.h"
#include "install/InstallCancelledException.h"
#include "install/SolverDatabaseException.h"
#include "solve/StarDatabaseBuilder.h"
#include "support/GeneratedSky.h"
#include "support/LoopbackServer.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TlsFileServer.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using Delivery = LoopbackServer::Delivery;
using Reply = LoopbackServer::Reply;

// Binary mode keeps the bytes exact. A file that cannot be opened reads as an empty string, so a
// missing database shows up as a failed comparison and not as an exception.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary that is flushed and closed at the end of the statement, so a tool or
// an install started on the next line sees all the bytes. An existing file is replaced.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
// After a failed run the test is marked as failed but goes on with whatever the tool printed.
std::string RunTool(const std::string& program, const std::vector<std::string>& arguments) {
    const ProcessResult result = RunProcess(program, arguments);
    EXPECT_EQ(result.ExitCode, 0) << program << ": " << result.Errors;
    return result.Output;
}

// A real star database, its Zstandard form made by the zstd tool and that form's digest from sha256sum, made once
// for the whole suite.
struct Fixture {
    // Must be ready before the constructor's body runs, since the databases and the compressed
    // file are written here and read back from here.
    TempDir Folder;
    std::string Database;   // the database's bytes
    std::string Compressed; // the bytes of its ".zst"
    std::string Digest;     // of Compressed, as sha256sum writes it
    // Built from another seed than Database, so that comparing bytes tells an old install from a
    // new one.
    std::string OtherDatabase;
    std::string DamagedDatabase; // Database with one bit of a star changed: it opens, but fails its checksum

    // The steps depend on each other: the damaged copy is taken from Database, the zstd tool reads
    // the file the first build left in Folder, and the digest is taken of the file zstd wrote.
    Fixture() {
        const auto build = [&](std::uint64_t seed, const std::string& name) {
            const auto stars =
                RandomSkyRegion({.RaDeg = 80, .DecDeg = -10, .RadiusDeg = 3, .Count = 400, .Seed = seed});
            // The builder writes a file, which is read back so that the string holds exactly the
            // bytes the zstd tool will later compress.
            StarDatabaseBuilder::Build(stars, {}, Folder / name);
            return ReadFile(Folder / name);
        };
        Database = build(7, "db.vddb");
        DamagedDatabase = Database;
        std::int64_t starsAt = 0; // the first section's offset, in the header's section table
        // Copied with memcpy because the string's bytes need not be aligned for a 64-bit integer.
        // The offset is read in the machine's own byte order.
        std::memcpy(&starsAt, Database.data() + 368, sizeof(starsAt));
        // Flips the lowest bit of the section's third byte. The header and the length stay the
        // same, so size checks still pass; at() throws if the offset points outside the database.
        DamagedDatabase.at(static_cast<size_t>(starsAt) + 2) ^= 0x01;
        OtherDatabase = build(8, "old.vddb");
        RunTool("zstd", {"-q", "-f", "-o", (Folder / "db.vddb.zst").string(), (Folder / "db.vddb").string()});
        Compressed = ReadFile(Folder / "db.vddb.zst");
        // The tool prints 64 hexadecimal digits followed by the file name; the cut keeps the
        // digits alone.
        Digest = RunTool("sha256sum", {(Folder / "db.vddb.zst").string()}).substr(0, 64);
    }
};

// A static object, destroyed at exit, so that its folder goes with it.
const Fixture& Files() {
    // Built on the first call. The initialiser of m_listingBody already makes that call, so the
    // slow work is done before the test's server exists and no request has to wait for it.
    static const Fixture fixture;
    return fixture;
}

// The version is fixed at "v2", which is what the tests expect to find after a successful install
// from the server.
SolverDatabaseManifest Listing(const std::string& url, std::int64_t compressedBytes, const std::string& digest,
                               std::int64_t bytes) {
    return {.Version = "v2", .Url = url, .CompressedBytes = compressedBytes, .Sha256 = digest, .Bytes = bytes};
}

// Sizes and digest are the true ones of the compressed and unpacked fixture. The default address
// is relative and resolves beside the listing, to /stardb/db.vddb.zst. Failure tests start from
// this listing and change one value.
SolverDatabaseManifest GoodListing(const std::string& url = "db.vddb.zst") {
    return Listing(url, static_cast<std::int64_t>(Files().Compressed.size()), Files().Digest,
                   static_cast<std::int64_t>(Files().Database.size()));
}

// An absent text field is written as an empty string, neither left out nor null. Tests that need a
// missing or null field therefore write their JSON by hand.
std::string ListingJson(const SolverDatabaseManifest& listing) {
    return nlohmann::json{{"version", listing.Version.value_or("")},
                          {"url", listing.Url.value_or("")},
                          {"compressedBytes", listing.CompressedBytes},
                          {"sha256", listing.Sha256.value_or("")},
                          {"bytes", listing.Bytes}}
        .dump();
}

class SolverDatabaseStoreTest : public ::testing::Test {
protected:
    // The short stall time lets the row with a stalled download end in a failure after about a
    // second instead of after the client's default wait.
    SolverDatabaseStoreTest() : m_client(HttpClient::Options{.StallTime = std::chrono::seconds(1)}) {}

    // An earlier install the failures must leave as it was.
    void InstallOld() {
        // Installs from a local file, so the server's request counts stay at zero. It may be
        // called again later in a test to put the old database back over a newer one.
        WriteFile(m_folder / "old.vddb", Files().OtherDatabase);
        m_store.InstallFromFile(m_folder / "old.vddb", "old", {}, {});
    }

    // Makes sense only after InstallOld. The bytes and the version are checked separately because
    // they live in two files, and a failure between the two steps could change just one of them.
    void ExpectOldUntouched() const {
        EXPECT_EQ(ReadFile(m_store.DatabasePath()), Files().OtherDatabase);
        EXPECT_EQ(m_store.InstalledVersion(), "old");
        ExpectNoTemporaryFiles();
    }

    void ExpectNoTemporaryFiles() const {
        // The names come from the store's own constants. A further temporary file in the store has
        // to be added to this list, or a leftover of it goes unnoticed.
        for (const std::string_view name :
             {SolverDatabaseStore::DownloadName, SolverDatabaseStore::PartName, SolverDatabaseStore::VersionPartName}) {
            EXPECT_FALSE(std::filesystem::exists(m_store.Folder() / name)) << name;
        }
    }

    // Runs an install from the server and gives the failure it ended with.
    SolverDatabaseException InstallFailure(const SolverDatabaseManifest& listing) {
        try {
            // The listing is passed in directly, so a test can announce values the server does not
            // serve. The listing's address is still needed, as relative download addresses are
            // resolved against it.
            m_store.Install(m_client, m_server.Address("/stardb/listing.json"), listing, {}, {});
        } catch (const SolverDatabaseException& error) {
            return error;
        }
        // The failure is recorded here, but the function must still return a value, so the
        // caller's own checks run on and may report more.
        ADD_FAILURE() << "the install succeeded";
        return SolverDatabaseException(SolverDatabaseFailure::Fetch, "");
    }

    // Serves the fixture's files under /stardb/ and /files/, and misbehaving replies under /bad/.
    Reply Serve(const std::string& path) {
        if (path == "/stardb/listing.json") {
            return {.Body = m_listingBody};
        }
        // The same bytes at two paths: the request count of /files/ shows whether a relative
        // address was resolved properly.
        if (path == "/stardb/db.vddb.zst" || path == "/files/db.vddb.zst") {
            return {.Body = Files().Compressed};
        }
        if (path == "/stardb/to-https") {
            return {.Status = 302, .Headers = {{"Location", m_redirect}}};
        }
        // Points back at this server without https. The target exists and holds the right bytes,
        // so only the rule on redirects can make this download fail.
        if (path == "/stardb/redirect") {
            return {.Status = 302, .Headers = {{"Location", m_server.Address("/stardb/db.vddb.zst")}}};
        }
        // Half of the body is sent here and in the stalled reply, so the client already has data
        // on disk or in hand when the transfer goes wrong.
        if (path == "/bad/cut") {
            return {.Body = Files().Compressed, .How = Delivery::CutShort, .Sent = Files().Compressed.size() / 2};
        }
        if (path == "/bad/stall") {
            return {.Body = Files().Compressed, .How = Delivery::Stall, .Sent = Files().Compressed.size() / 2};
        }
        if (path == "/bad/endless") {
            return {.Body = Files().Compressed, .How = Delivery::Endless};
        }
        // A valid listing followed by 1 MiB of spaces, which JSON allows. It would parse if it
        // were read in full, so only the size limit can refuse it.
        if (path == "/bad/big-listing") {
            return {.Body = ListingJson(GoodListing()) + std::string(1024 * 1024, ' ')};
        }
        // Matches a prefix, so each test can choose its own file name and still get m_served.
        if (path.starts_with("/bad/served/")) {
            return {.Body = m_served};
        }
        return {.Status = 404, .Body = "not here"};
    }

    // The order of the members matters. The store's path is made from m_folder, and m_server comes
    // last because its handler uses the members above it: they exist before the first request and
    // outlive the server.
    TempDir m_folder;
    // Two levels below the temporary folder and not created by the fixture, so the store has to
    // make its own folder.
    SolverDatabaseStore m_store{m_folder / "store" / "stardb"};
    HttpClient m_client;
    std::string m_listingBody = ListingJson(GoodListing());
    std::string m_served;
    std::string m_redirect; // where /stardb/to-https sends the client
    LoopbackServer m_server{[this](const std::string& path) { return Serve(path); }};
};

TEST_F(SolverDatabaseStoreTest, InstallsTheListedDatabase) {
    InstallOld();
    // A relative address, a digest in upper case with a line end.
    SolverDatabaseManifest listing = GoodListing("../files/db.vddb.zst");
    // Only the letters a to f change. The digest is the same number in another spelling, and the
    // install must still accept it.
    std::transform(listing.Sha256->begin(), listing.Sha256->end(), listing.Sha256->begin(), ::toupper);
    *listing.Sha256 += "\n";
    m_listingBody = ListingJson(listing);
    const std::string listingAddress = m_server.Address("/stardb/listing.json");

    const SolverDatabaseManifest fetched = SolverDatabaseStore::FetchManifest(m_client, listingAddress, {});
    // Fetching gives the digest back as written, with its capitals and line end, so the clean-up
    // for the comparison has to happen during the install.
    EXPECT_EQ(fetched, listing);
    std::vector<double> progress;
    m_store.Install(m_client, listingAddress, fetched, [&](double p) { progress.push_back(p); }, {});

    // "../files/db.vddb.zst" against /stardb/listing.json gives /files/db.vddb.zst, and it is
    // downloaded exactly once.
    EXPECT_EQ(m_server.Requests("/files/db.vddb.zst"), 1);
    EXPECT_EQ(ReadFile(m_store.DatabasePath()), Files().Database);
    EXPECT_EQ(m_store.InstalledVersion(), "v2");
    EXPECT_EQ(ReadFile(m_store.Folder() / "starsolve.version.json"), R"({"version":"v2"})");
    ExpectNoTemporaryFiles();
    // A fatal check, since the lines below index the list from both ends. The download ends at
    // 0.7, the reports after it stay at or below 0.97, and 1.0 comes last. As the list is sorted,
    // checking the last but one covers those before it.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.front(), 0.7); // the whole small download arrives as one piece
    EXPECT_LE(progress[progress.size() - 2], 0.97);
    EXPECT_EQ(progress.back(), 1.0);
}

TEST_F(SolverDatabaseStoreTest, AListingWithoutVersionInstallsWithNone) {
    // Covers the reader's leniency in one listing: keys in other letter cases, spaces around the
    // digest and an unknown key with an array. Doubled braces are fmt's way of writing a single
    // one.
    m_listingBody = fmt::format(R"({{"URL":"db.vddb.zst","CompressedBytes":{},"Sha256":" {} ","BYTES":{},"x":[1]}})",
                                Files().Compressed.size(), Files().Digest, Files().Database.size());
    const std::string listingAddress = m_server.Address("/stardb/listing.json");
    const SolverDatabaseManifest listing = SolverDatabaseStore::FetchManifest(m_client, listingAddress, {});
    EXPECT_EQ(listing.Version, std::nullopt);
    m_store.Install(m_client, listingAddress, listing, {}, {});
    EXPECT_EQ(ReadFile(m_store.DatabasePath()), Files().Database);
    EXPECT_EQ(m_store.InstalledVersion(), std::nullopt);
    // The version file is written even without a version, with null in it, and reads back as no
    // version.
    EXPECT_EQ(ReadFile(m_store.Folder() / "starsolve.version.json"), R"({"version":null})");
}

struct ListingCase {
    std::string Name;
    std::string Body; // served as the listing; "@404" for a missing one, "@big" for one over 1 MiB
    // Empty means that the listing must be accepted; Message is then not looked at.
    std::optional<SolverDatabaseFailure> Failure{};
    std::string Message{};
};

class SolverDatabaseListing : public SolverDatabaseStoreTest, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(SolverDatabaseListing, IsCheckedBeforeUse) {
    const ListingCase& row = GetParam();
    m_listingBody = row.Body;
    // The two marker texts choose another address, so they are never served as a body themselves;
    // any other text goes out from the usual listing address.
    const std::string address = row.Body == "@404"   ? m_server.Address("/nothing.json")
                                : row.Body == "@big" ? m_server.Address("/bad/big-listing")
                                                     : m_server.Address("/stardb/listing.json");
    if (!row.Failure) {
        EXPECT_NO_THROW(SolverDatabaseStore::FetchManifest(m_client, address, {}));
        return;
    }
    // Written as try and catch because both the failure's class and the exact sentence shown to
    // the user are compared.
    try {
        SolverDatabaseStore::FetchManifest(m_client, address, {});
        ADD_FAILURE() << "the listing was accepted";
    } catch (const SolverDatabaseException& error) {
        EXPECT_EQ(error.Failure(), *row.Failure);
        EXPECT_STREQ(error.what(), row.Message.c_str());
    }
}

// These sentences are compared letter for letter, so a change of wording in the store has to be
// made here too. UnusableVersion also serves the rows for local files further down.
constexpr auto Unreadable = "Could not read the star database listing.";
constexpr auto UnusableVersion = "The star database version text must be printable and at most 64 characters long.";
constexpr auto Incomplete = "The star database listing is incomplete.";
constexpr auto Implausible = "The star database listing has an implausible size.";

INSTANTIATE_TEST_SUITE_P(
    Cases, SolverDatabaseListing,
    ::testing::Values(ListingCase{"LargestSize",
                                  R"({"url":"a","sha256":"b","compressedBytes":419430400,"bytes":419430400})"},
                      ListingCase{"NoCompressedBytes", R"({"url":"a","sha256":"b","compressedBytes":0,"bytes":5})",
                                  SolverDatabaseFailure::BadSize, Implausible},
                      ListingCase{"TooManyBytes", R"({"url":"a","sha256":"b","compressedBytes":5,"bytes":419430401})",
                                  SolverDatabaseFailure::BadSize, Implausible},
                      ListingCase{"NegativeSize", R"({"url":"a","sha256":"b","compressedBytes":-5,"bytes":5})",
                                  SolverDatabaseFailure::BadSize, Implausible},
                      ListingCase{"BlankUrl", R"({"url":"   ","sha256":"b","compressedBytes":5,"bytes":5})",
                                  SolverDatabaseFailure::Damaged, Incomplete},
                      ListingCase{"NoDigest", R"({"url":"a","compressedBytes":5,"bytes":5})",
                                  SolverDatabaseFailure::Damaged, Incomplete},
                      ListingCase{"Null", "null", SolverDatabaseFailure::Damaged, Incomplete},
                      ListingCase{"NotJson", "<html>", SolverDatabaseFailure::Fetch, Unreadable},
                      ListingCase{"SizeAsText", R"({"url":"a","sha256":"b","compressedBytes":"5","bytes":5})",
                                  SolverDatabaseFailure::Fetch, Unreadable},
                      ListingCase{"FractionalSize", R"({"url":"a","sha256":"b","compressedBytes":5.5,"bytes":5})",
                                  SolverDatabaseFailure::Fetch, Unreadable},
                      ListingCase{"UrlAsNumber", R"({"url":5,"sha256":"b","compressedBytes":5,"bytes":5})",
                                  SolverDatabaseFailure::Fetch, Unreadable},
                      ListingCase{"Array", "[]", SolverDatabaseFailure::Fetch, Unreadable},
                      ListingCase{"Missing", "@404", SolverDatabaseFailure::Fetch, Unreadable},
                      ListingCase{"OverOneMebibyte", "@big", SolverDatabaseFailure::Fetch, Unreadable},
                      ListingCase{"VersionWithControls",
                                  R"({"version":"v\u001b]0;x\u0007","url":"a","sha256":"b","compressedBytes":5,"bytes":5})",
                                  SolverDatabaseFailure::Damaged, UnusableVersion},
                      ListingCase{"VersionTooLong",
                                  R"({"url":"a","sha256":"b","compressedBytes":5,"bytes":5,"version":")" +
                                      std::string(65, '1') + "\"}",
                                  SolverDatabaseFailure::Damaged, UnusableVersion}),
    [](const auto& info) { return info.param.Name; });

// The user's sentence stays the same for every unreadable listing; the cause says what went wrong.
TEST_F(SolverDatabaseStoreTest, AnUnreadableListingNamesItsCause) {
    // An accepted listing gives the text "accepted", which equals none of the expected sentences
    // and so fails the comparison with a clear message.
    const auto causeOf = [&](const std::string& address) {
        try {
            SolverDatabaseStore::FetchManifest(m_client, address, {});
        } catch (const SolverDatabaseException& error) {
            return error.WithCause();
        }
        return std::string("accepted");
    };
    const std::string missing = m_server.Address("/nothing.json");
    // A failed request names the address and the status, while an oversized body or a wrong JSON
    // type is described without the address.
    EXPECT_EQ(causeOf(missing), fmt::format("Could not read the star database listing. Could not fetch {}: the "
                                            "server answered with status 404.",
                                            missing));
    EXPECT_EQ(causeOf(m_server.Address("/bad/big-listing")),
              "Could not read the star database listing. The star database listing is larger than 1 MiB.");
    m_listingBody = "[]";
    EXPECT_EQ(causeOf(m_server.Address("/stardb/listing.json")),
              "Could not read the star database listing. The listing is not a JSON object.");
}

TEST_F(SolverDatabaseStoreTest, ListingAddressesOtherThanHttpsAreRefusedBeforeAnyRequest) {
    // Plain http is refused for another host, though the loopback server's own address is accepted
    // without https throughout these tests. The last entry has no scheme, and a listing's address
    // has nothing to be resolved against.
    for (const std::string& address : {std::string("ftp://127.0.0.1/listing.json"), std::string("file:///etc/passwd"),
                                       std::string("http://example.com/listing.json"), std::string("listing.json")}) {
        try {
            SolverDatabaseStore::FetchManifest(m_client, address, {});
            ADD_FAILURE() << address;
        } catch (const SolverDatabaseException& error) {
            EXPECT_EQ(error.Failure(), SolverDatabaseFailure::Fetch) << address;
            EXPECT_STREQ(error.what(), "The star database address must use https.") << address;
        }
    }
}

struct DownloadCase {
    std::string Name;
    // Resolved against /stardb/listing.json: "redirect" becomes /stardb/redirect, "/bad/cut"
    // replaces the whole path, and an address with a scheme stands as it is.
    std::string Url;
    std::int64_t CompressedChange = 0; // added to the true compressed size in the listing
    std::int64_t BytesChange = 0;      // added to the true unpacked size in the listing
    std::string Served;                // served at /bad/served/, compressed: "@corrupt" or "@foreign" content
    SolverDatabaseFailure Failure;
    std::string Message;
    // Placed last with a default because the rows are filled in by position; only the row that
    // needs it goes on this far.
    bool WrongDigest = false;
};

class SolverDatabaseDownload : public SolverDatabaseStoreTest, public ::testing::WithParamInterface<DownloadCase> {};

// Every failure leaves the earlier install as it was and no temporary file behind.
TEST_P(SolverDatabaseDownload, FailsAndKeepsTheInstalledDatabase) {
    // The listing is built in a fixed order: the true values first, then those of a specially
    // served body, then the row's changes on top. Changing the sizes before the served body is
    // listed would lose the changes.
    const DownloadCase& row = GetParam();
    InstallOld();
    SolverDatabaseManifest listing = GoodListing(row.Url);
    if (!row.Served.empty()) {
        if (row.Served == "@corrupt") {
            // This content opens as a database and is stopped only by its checksum, whereas the
            // 5000 letters below are not recognised as a database at all.
            m_served = Files().DamagedDatabase;
        } else {
            m_served = std::string(5000, 'x');
        }
        // Served compressed by the zstd tool, announced with its true size and digest.
        WriteFile(m_folder / "served", m_served);
        RunTool("zstd", {"-q", "-f", "-o", (m_folder / "served.zst").string(), (m_folder / "served").string()});
        m_served = ReadFile(m_folder / "served.zst");
        // The size and digest describe the compressed body, but the unpacked size must come from
        // the file, as m_served holds compressed bytes by now. With all three true, the download
        // passes the earlier checks and the failure comes from the content.
        listing = Listing(row.Url, static_cast<std::int64_t>(m_served.size()),
                          RunTool("sha256sum", {(m_folder / "served.zst").string()}).substr(0, 64),
                          static_cast<std::int64_t>(ReadFile(m_folder / "served").size()));
    }
    // A change of 1 announces one byte more than the server sends, so the download ends short; a
    // change of -1 makes the same body one byte longer than announced.
    listing.CompressedBytes += row.CompressedChange;
    listing.Bytes += row.BytesChange;
    // Swaps the first digit for another valid one, so the digest keeps its length and form and
    // simply belongs to other bytes.
    if (row.WrongDigest) {
        (*listing.Sha256)[0] = (*listing.Sha256)[0] == '0' ? '1' : '0';
    }
    const SolverDatabaseException error = InstallFailure(listing);
    EXPECT_EQ(error.Failure(), row.Failure);
    EXPECT_STREQ(error.what(), row.Message.c_str());
    ExpectOldUntouched();
}

// The first sentence stands for a transfer that did not complete, the second for one that
// completed with the wrong length or digest.
constexpr auto DownloadFailed = "The star database download failed.";
constexpr auto DownloadDamaged = "The star database download is damaged.";
constexpr auto MustUseHttps = "The star database address must use https.";

// The two numbers in a row are the changes to the compressed and to the unpacked size. Too few
// unpacked bytes count as damage, while too many count as a bad size, with a sentence of its own.
// An endless body is stopped by the announced size and reported just like one that is a single
// byte too long.
INSTANTIATE_TEST_SUITE_P(
    Cases, SolverDatabaseDownload,
    ::testing::Values(
        DownloadCase{"Missing", "gone.zst", 0, 0, "", SolverDatabaseFailure::Fetch, DownloadFailed},
        DownloadCase{"CutShortByTheServer", "/bad/cut", 0, 0, "", SolverDatabaseFailure::Fetch, DownloadFailed},
        DownloadCase{"Stalled", "/bad/stall", 0, 0, "", SolverDatabaseFailure::Fetch, DownloadFailed},
        // Redirects are followed to https only, even from a loopback address to itself.
        DownloadCase{"RedirectedToHttp", "redirect", 0, 0, "", SolverDatabaseFailure::Fetch, DownloadFailed},
        DownloadCase{"FileAddress", "file:///etc/passwd", 0, 0, "", SolverDatabaseFailure::Fetch, MustUseHttps},
        DownloadCase{"FtpAddress", "ftp://127.0.0.1/db.vddb.zst", 0, 0, "", SolverDatabaseFailure::Fetch, MustUseHttps},
        DownloadCase{"PlainHttpElsewhere", "http://example.com/db.vddb.zst", 0, 0, "", SolverDatabaseFailure::Fetch,
                     MustUseHttps},
        DownloadCase{"OneByteShort", "db.vddb.zst", 1, 0, "", SolverDatabaseFailure::Damaged, DownloadDamaged},
        DownloadCase{"OneByteLong", "db.vddb.zst", -1, 0, "", SolverDatabaseFailure::Damaged,
                     "The star database download is larger than announced."},
        DownloadCase{"Endless", "/bad/endless", 0, 0, "", SolverDatabaseFailure::Damaged,
                     "The star database download is larger than announced."},
        DownloadCase{"OtherDigest", "db.vddb.zst", 0, 0, "", SolverDatabaseFailure::Damaged, DownloadDamaged, true},
        DownloadCase{"UnpacksShort", "db.vddb.zst", 0, 1, "", SolverDatabaseFailure::Damaged,
                     "The star database unpacked to an unexpected size."},
        DownloadCase{"UnpacksLong", "db.vddb.zst", 0, -1, "", SolverDatabaseFailure::BadSize,
                     "The star database is larger than announced."},
        DownloadCase{"NotADatabase", "/bad/served/x.zst", 0, 0, "@foreign", SolverDatabaseFailure::Damaged,
                     "The star database is not in a supported format."},
        DownloadCase{"FailsItsChecksum", "/bad/served/x.zst", 0, 0, "@corrupt", SolverDatabaseFailure::Damaged,
                     "The star database failed its integrity check."}),
    [](const auto& info) { return info.param.Name; });

// The listing announces the size and digest of the shortened file, so the download itself is in
// order and the missing last 10 bytes are noticed only while unpacking.
TEST_F(SolverDatabaseStoreTest, CompressedDataCutShortIsRefusedByTheDecoder) {
    InstallOld();
    std::string cut = Files().Compressed;
    cut.resize(cut.size() - 10);
    m_served = cut;
    WriteFile(m_folder / "cut.zst", cut);
    const SolverDatabaseManifest listing =
        Listing("/bad/served/cut.zst", static_cast<std::int64_t>(cut.size()),
                RunTool("sha256sum", {(m_folder / "cut.zst").string()}).substr(0, 64),
                static_cast<std::int64_t>(Files().Database.size()));
    // The decoder's own exception type comes through here, which InstallFailure would not catch.
    EXPECT_THAT([&] { m_store.Install(m_client, m_server.Address("/stardb/listing.json"), listing, {}, {}); },
                ::testing::Throws<InvalidDataException>());
    ExpectOldUntouched();
}

// The download may move to https, on this machine or elsewhere, and is then fetched over TLS.
TEST_F(SolverDatabaseStoreTest, FollowsARedirectToHttps) {
    InstallOld();
    // Declared before the TLS server, which serves from this folder and is therefore destroyed
    // first.
    const TempDir served;
    WriteFile(served / "db.vddb.zst", Files().Compressed);
    const TlsFileServer tls(served.Path());
    m_redirect = tls.Address("/db.vddb.zst");
    // A client of its own that accepts the test server's certificate; m_client is left without it
    // for the second half of the test.
    const HttpClient client(HttpClient::Options{.CertificateAuthorities = tls.Certificate()});
    m_store.Install(client, m_server.Address("/stardb/listing.json"), GoodListing("to-https"), {}, {});
    // Shows that the install went through the redirect, since the final bytes alone would not
    // tell.
    EXPECT_EQ(m_server.Requests("/stardb/to-https"), 1);
    EXPECT_EQ(ReadFile(m_store.DatabasePath()), Files().Database);
    EXPECT_EQ(m_store.InstalledVersion(), "v2");

    // Without the test's certificate authority the server is not trusted.
    InstallOld();
    // Goes straight to the https address, so the refused certificate is the only thing that can
    // fail, with no redirect involved.
    const SolverDatabaseException error = InstallFailure(GoodListing(tls.Address("/db.vddb.zst")));
    EXPECT_EQ(error.Failure(), SolverDatabaseFailure::Fetch);
    ExpectOldUntouched();
}

TEST_F(SolverDatabaseStoreTest, CancellingADownloadLeavesNoFileBehind) {
    InstallOld();
    std::stop_source stop;
    // Waits until the server has stalled halfway through the body, so the stop request meets a
    // download under way and not one that has yet to start.
    std::thread canceller([&] {
        m_server.WaitForStall();
        stop.request_stop();
    });
    // The default stall time: only the stop request can end this download.
    const HttpClient patient;
    EXPECT_THROW(m_store.Install(patient, m_server.Address("/stardb/listing.json"), GoodListing("/bad/stall"), {},
                                 stop.get_token()),
                 InstallCancelledException);
    // EXPECT_THROW does not leave the test when it fails, so this line is still reached.
    // Destroying a thread that was not joined would end the whole program.
    canceller.join();
    ExpectOldUntouched();
}

TEST_F(SolverDatabaseStoreTest, InstallsFromFilesCompressedOrNot) {
    // The capital letters check that the ending marking a compressed file is recognised in any
    // letter case.
    WriteFile(m_folder / "db.VDDB.ZST", Files().Compressed);
    m_store.InstallFromFile(m_folder / "db.VDDB.ZST", "packed", {}, {});
    EXPECT_EQ(ReadFile(m_store.DatabasePath()), Files().Database);
    EXPECT_EQ(m_store.InstalledVersion(), "packed");

    WriteFile(m_folder / "other.vddb", Files().OtherDatabase);
    std::vector<double> progress;
    // Installing without a version over "packed" must clear the old version text and not leave it
    // beside the new database.
    m_store.InstallFromFile(m_folder / "other.vddb", std::nullopt, [&](double p) { progress.push_back(p); }, {});
    EXPECT_EQ(ReadFile(m_store.DatabasePath()), Files().OtherDatabase);
    EXPECT_EQ(m_store.InstalledVersion(), std::nullopt);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);
    ExpectNoTemporaryFiles();
}

TEST_F(SolverDatabaseStoreTest, AFileThatFailsItsChecksumChangesNothing) {
    InstallOld();
    // Not compressed and not downloaded, so this shows that the integrity check also covers a
    // plain local file.
    WriteFile(m_folder / "damaged.vddb", Files().DamagedDatabase);
    try {
        m_store.InstallFromFile(m_folder / "damaged.vddb", "new", {}, {});
        ADD_FAILURE() << "the damaged file was installed";
    } catch (const SolverDatabaseException& error) {
        EXPECT_EQ(error.Failure(), SolverDatabaseFailure::Damaged);
        EXPECT_STREQ(error.what(), "The star database failed its integrity check.");
    }
    ExpectOldUntouched();
}

struct SourceCase {
    std::string Name;
    std::string Source; // in the test's folder: "absent", "fifo", "folder", "huge" (sparse, 1 byte over the limit),
                        // "good"; or an absolute path
    std::optional<std::string> Version;
    SolverDatabaseFailure Failure;
    std::string Message; // "{}" stands for the source's path
};

class SolverDatabaseSource : public SolverDatabaseStoreTest, public ::testing::WithParamInterface<SourceCase> {};

// Each refusal comes before anything is read from the source, so that a FIFO or an endless device cannot block the
// install or fill the disk, and leaves the installed database as it was.
TEST_P(SolverDatabaseSource, IsRefusedBeforeItIsRead) {
    const SourceCase& row = GetParam();
    InstallOld();
    // Relative names are placed in the test's folder, while an absolute one such as /dev/zero is
    // used directly. "absent" matches no branch below, so nothing is created for it.
    std::filesystem::path source = row.Source;
    if (source.is_relative()) {
        source = m_folder / row.Source;
    }
    if (row.Source == "fifo") {
        // Nobody ever writes to this FIFO, so an ordinary open for reading would wait for a writer
        // and the test would hang instead of failing.
        ASSERT_EQ(::mkfifo(source.c_str(), 0600), 0) << std::strerror(errno);
    } else if (row.Source == "folder") {
        std::filesystem::create_directory(source);
    } else if (row.Source == "huge") {
        // The file must exist before it can be resized. Growing it adds zeros without writing
        // them, so the size check is tested without filling the disk.
        std::ofstream(source, std::ios::binary).close();
        std::filesystem::resize_file(source, SolverDatabaseStore::MostBytes + 1);
    } else if (row.Source == "good") {
        // A sound database, so that the version text is the only possible ground for refusal.
        WriteFile(source, Files().Database);
    }
    try {
        m_store.InstallFromFile(source, row.Version, {}, {});
        ADD_FAILURE() << "the source was installed";
    } catch (const SolverDatabaseException& error) {
        EXPECT_EQ(error.Failure(), row.Failure);
        // The pattern comes from the row and is known only at run time, which fmt requires to be
        // marked. Messages without braces pass through unchanged.
        EXPECT_EQ(error.what(), fmt::format(fmt::runtime(row.Message), source.string()));
    }
    ExpectOldUntouched();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SolverDatabaseSource,
    ::testing::Values(
        SourceCase{"Missing", "absent", "new", SolverDatabaseFailure::Fetch,
                   "The star database file {} does not exist."},
        SourceCase{"Fifo", "fifo", "new", SolverDatabaseFailure::Fetch, "The star database file {} is not a regular file."},
        SourceCase{"Folder", "folder", "new", SolverDatabaseFailure::Fetch,
                   "The star database file {} is not a regular file."},
        SourceCase{"EndlessDevice", "/dev/zero", "new", SolverDatabaseFailure::Fetch,
                   "The star database file {} is not a regular file."},
        SourceCase{"OverTheLimit", "huge", "new", SolverDatabaseFailure::BadSize,
                   "The star database is larger than announced."},
        SourceCase{"VersionWithEscape", "good", "v\x1b[2J", SolverDatabaseFailure::Damaged, UnusableVersion},
        SourceCase{"VersionTooLong", "good", std::string(65, 'v'), SolverDatabaseFailure::Damaged, UnusableVersion}),
    [](const auto& info) { return info.param.Name; });

TEST_F(SolverDatabaseStoreTest, AVersionOf64CharactersIsKept) {
    // One accented letter and 63 plain ones make 64 characters but 65 bytes in UTF-8, so the limit
    // must count characters. The refused version in the rows above has 65 characters.
    const std::string version = "\u00e9" + std::string(63, 'v');
    WriteFile(m_folder / "db.vddb", Files().Database);
    m_store.InstallFromFile(m_folder / "db.vddb", version, {}, {});
    EXPECT_EQ(m_store.InstalledVersion(), version);
}

TEST_F(SolverDatabaseStoreTest, FileErrorsPassThroughUnchanged) {
    InstallOld();
    WriteFile(m_folder / "text.zst", "not zstandard");
    // The ending .zst sends the file to the decoder, whose exception reaches the caller without
    // being turned into a SolverDatabaseException.
    EXPECT_THROW(m_store.InstallFromFile(m_folder / "text.zst", "new", {}, {}), InvalidDataException);
    ExpectOldUntouched();
}

TEST_F(SolverDatabaseStoreTest, CancellingAFileInstallLeavesNoFileBehind) {
    InstallOld();
    WriteFile(m_folder / "db.vddb.zst", Files().Compressed);
    std::stop_source stop;
    // The stop is requested from inside the first progress report, so the install is certain to
    // have begun and no second thread is needed.
    EXPECT_THROW(m_store.InstallFromFile(
                     m_folder / "db.vddb.zst", "new", [&](double) { stop.request_stop(); }, stop.get_token()),
                 InstallCancelledException);
    ExpectOldUntouched();
}

// When the database cannot be moved into place the old version text is already gone: frames are tried again
// rather than stamped with a version that is not installed.
TEST_F(SolverDatabaseStoreTest, AFailedMoveLeavesNoVersionRatherThanTheOldOne) {
    InstallOld();
    std::filesystem::remove(m_store.DatabasePath());
    // A folder that is not empty now stands where the database belongs, and a file cannot be
    // renamed over it. Everything before the final move succeeds, so this is the step that fails.
    std::filesystem::create_directories(m_store.DatabasePath() / "blocking");
    WriteFile(m_folder / "db.vddb", Files().Database);
    EXPECT_THROW(m_store.InstallFromFile(m_folder / "db.vddb", "new", {}, {}), std::filesystem::filesystem_error);
    // No version at all, neither "old" nor "new": the old text has to be removed before the move
    // and the new one written only after it.
    EXPECT_EQ(m_store.InstalledVersion(), std::nullopt);
    ExpectNoTemporaryFiles();
}

TEST_F(SolverDatabaseStoreTest, InstalledVersionReadsTheVersionFile) {
    const auto versionWith = [&](const std::optional<std::string>& text) {
        // Nothing is installed in this test, so the store's folder may not exist yet when the
        // version file is written by hand.
        std::filesystem::create_directories(m_store.Folder());
        if (text) {
            WriteFile(m_store.Folder() / "starsolve.version.json", *text);
        } else {
            // Removing a file that is not there is no error, so this also works on the first call.
            std::filesystem::remove(m_store.Folder() / "starsolve.version.json");
        }
        return m_store.InstalledVersion();
    };
    EXPECT_EQ(versionWith(std::nullopt), std::nullopt);
    EXPECT_EQ(versionWith("null"), std::nullopt);
    EXPECT_EQ(versionWith(R"({"version":"2024.1"})"), "2024.1");
    // A UTF-8 byte order mark and a capital letter in the key are both accepted.
    EXPECT_EQ(versionWith("\xEF\xBB\xBF{\"Version\": \"b\"}"), "b");
    EXPECT_EQ(versionWith(R"({"version":null})"), std::nullopt);
    // A number, a JSON text cut short and an array all give no version instead of an exception, so
    // a spoiled version file does not stop the caller.
    EXPECT_EQ(versionWith(R"({"version":5})"), std::nullopt);
    EXPECT_EQ(versionWith(R"({"version":)"), std::nullopt);
    EXPECT_EQ(versionWith("[]"), std::nullopt);
}

TEST(SolverDatabaseStore, DiskFullIsNoSpaceOrNoQuota) {
    EXPECT_TRUE(SolverDatabaseStore::IsDiskFull(std::error_code(ENOSPC, std::generic_category())));
    // The same kind of error may arrive in the generic or in the system category, depending on the
    // call that reported it, and both have to be recognised.
    EXPECT_TRUE(SolverDatabaseStore::IsDiskFull(std::error_code(EDQUOT, std::system_category())));
    EXPECT_FALSE(SolverDatabaseStore::IsDiskFull(std::error_code(EACCES, std::generic_category())));
    // The number equals that of a full disk, but in this category it means something else, so
    // comparing the number alone would not do.
    EXPECT_FALSE(SolverDatabaseStore::IsDiskFull(std::error_code(ENOSPC, std::iostream_category())));
}

} // namespace
} // namespace halvorn
