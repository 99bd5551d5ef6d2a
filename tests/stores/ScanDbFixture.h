#pragma once

#include "support/FitsFixture.h"
#include "support/TempDir.h"

#include "stores/FileIdentity.h"
#include "stores/ScanCache.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn::app::testing {

// A measured light frame's record as the scan would hand it to the store.
inline FrameResult MeasuredRecord(const std::string& path, int stars = 3) {
    FrameResult record;
    record.Path = path;
    record.Measured = true;
    record.NStars = stars;
    record.MedianFwhm = 2.5;
    record.Width = 64;
    record.Height = 48;
    record.Instrument = "ZWO ASI2600MM";
    record.DateObs = "2024-10-01T22:00:00";
    record.Header.insert_or_assign("DATE-OBS", "2024-10-01T22:00:00");
    record.Header.insert_or_assign("INSTRUME", "ZWO ASI2600MM");
    for (int i = 0; i < stars; ++i)
        record.Stars.push_back(Star{.X = 10.0 + i, .Y = 20.0, .Flux = 1000.0 - i, .Fwhm = 2.5});
    record.BackgroundMap = Grid::FromArray({1, 2, 3, 4, 5, 6}, 2, 3);
    return record;
}

// A small FITS frame whose header carries the observation time and the camera.
inline void WriteFrame(const std::filesystem::path& path, const std::string& dateObs = "2024-10-01T22:00:00",
                       const std::string& instrument = "ZWO ASI2600MM") {
    using namespace halvorn::testing;
    const std::vector<double> pixels(16, 100.0);
    WriteBytes(path,
               FitsFile(16, {4, 4}, pixels,
                        {ValueCard("DATE-OBS", "'" + dateObs + "'"), ValueCard("INSTRUME", "'" + instrument + "'")}));
}

// Direct access to the database file, for looking at what the store wrote and for planting rows.
class RawDb {
public:
    explicit RawDb(const std::filesystem::path& path) {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
            throw std::runtime_error("cannot open the test database");
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawDb() { sqlite3_close(m_db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // The rows' values of one column (text), one per row, in the statement's order.
    std::vector<std::string> Column(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::vector<std::string> values;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(statement, 0);
            values.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "<null>");
        }
        sqlite3_finalize(statement);
        return values;
    }

    void Execute(const std::string& sql) {
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }

    // Copies the row of `from` under another path and version, as an older or foreign writer would have left it.
    void CopyRow(const std::string& from, const std::string& to, int version) {
        sqlite3_stmt* statement = nullptr;
        const char* sql = "INSERT INTO frames SELECT ?1, name, size, mtime, ?2, complete, cnn, result, header, stars, "
                          "bgmap, scanned FROM frames WHERE path = ?3";
        sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, to.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(statement, 2, version);
        sqlite3_bind_text(statement, 3, from.c_str(), -1, SQLITE_TRANSIENT);
        const int code = sqlite3_step(statement);
        sqlite3_finalize(statement);
        if (code != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }

private:
    sqlite3* m_db = nullptr;
};

class ScanDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_cache = ScanCache::TryOpen(DbPath());
        ASSERT_NE(m_cache, nullptr);
    }

    std::filesystem::path DbPath() const { return m_dir.Path() / "db" / "scans.db"; }
    std::filesystem::path Folder(const std::string& name) const {
        const auto folder = m_dir.Path() / name;
        std::filesystem::create_directories(folder);
        return folder;
    }

    // Stores the measurement of a frame file as a scan does: identity first, then the record.
    void Store(const FrameResult& record) {
        const auto identity = FileIdentity::Of(record.Path);
        ASSERT_TRUE(identity.has_value()) << record.Path;
        m_cache->Put(record, false, *identity);
        m_cache->Flush();
    }

    halvorn::testing::TempDir m_dir;
    std::unique_ptr<ScanCache> m_cache;
};

} // namespace halvorn::app::testing
