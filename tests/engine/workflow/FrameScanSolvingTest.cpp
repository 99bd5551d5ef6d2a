/*
 * Runs whole scans over one frame file on disk to check when a plate is solved and when the record
 * is stored. Each scan looks the path up in CountingStore, solves if it was given a PlateSolving,
 * and hands new or changed records back through the Store callback. The store lives as long as the
 * test, so a later scan finds what an earlier one left.
 */
#include "workflow/FrameScan.h"

#include "common/NumberCulture.h"
#include "support/SolvableSky.h"
#include "support/TempDir.h"
#include "workflow/PlateSolving.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using namespace halvorn::testing;

// The scan database as a map: every look-up hands out how to store the frame, stored or not, and counts the
// stores.
class CountingStore {
public:
    // The returned function keeps a pointer to this object, which must outlive the scan. The
    // look-up lock is released on return, before Store is called; Store takes the same mutex,
    // which one thread may not lock twice.
    FrameScan::LookUpFrame LookUp() {
        return [this](const fs::path& path) {
            const std::scoped_lock lock(m_mutex);
            FrameScan::Lookup lookup;
            if (const auto found = m_rows.find(path.string()); found != m_rows.end()) {
                lookup.Stored = found->second;
            }
            lookup.Store = [this](const FrameResult& record) {
                const std::scoped_lock hold(m_mutex);
                ++m_stores;
                m_rows.insert_or_assign(record.Path, record);
            };
            return lookup;
        };
    }
    // Reads without the lock, so call it only when no scan is running.
    int Stores() const { return m_stores; }
    std::map<std::string, FrameResult>& Rows() { return m_rows; }

private:
    std::mutex m_mutex;
    std::map<std::string, FrameResult> m_rows;
    int m_stores = 0;
};

// A null solving pointer runs the scan without plate solving.
std::vector<FrameResult> Scan(CountingStore& store, const fs::path& folder, const PlateSolving* solving) {
    std::vector<FrameResult> records;
    std::mutex mutex;
    FrameScan(store.LookUp(), NumberCulture::Invariant())
        .Run({.Inputs = {folder}, .Solving = solving},
             [&](FrameScan::Progress progress) {
                 // Guards the vector should reports come from several workers.
                 const std::scoped_lock lock(mutex);
                 records.push_back(std::move(progress.Record));
             },
             {});
    return records;
}

class FrameScanSolving : public ::testing::Test {
protected:
    void SetUp() override {
        SolvableSky::Shared().WriteFrame(m_folder / "Light_001.fits", "M 94");
        // A fatal failure in SetUp keeps the test body from running without a database.
        ASSERT_TRUE(m_solving.LoadFile(SolvableSky::Shared().Database()));
    }

    TempDir m_folder;
    PlateSolving m_solving;
    CountingStore m_store;
};

TEST_F(FrameScanSolving, AMeasuredFrameReachesItsReportSolved) {
    const std::vector<FrameResult> records = Scan(m_store, m_folder.Path(), &m_solving);
    ASSERT_EQ(records.size(), 1U);
    ASSERT_TRUE(records[0].Plate.has_value()) << records[0].NStars << " stars";
    // The tolerance of 0.05 degrees is 3 arcminutes.
    EXPECT_NEAR(records[0].Plate->RaDeg, SolvableSky::CentreRaDeg, 0.05);
    EXPECT_NEAR(records[0].Plate->DecDeg, SolvableSky::CentreDecDeg, 0.05);
    EXPECT_EQ(records[0].PlateVersion, m_solving.Stamp());
    // The record stored is the solved one, so the next scan needs no solve.
    ASSERT_EQ(m_store.Rows().size(), 1U);
    EXPECT_TRUE(m_store.Rows().begin()->second.Plate.has_value());
}

TEST_F(FrameScanSolving, AStoredFrameIsSolvedAndStoredAgainOnlyWhenItsPlateIsNew) {
    // Scanned before any database was installed: stored without a plate.
    Scan(m_store, m_folder.Path(), nullptr);
    ASSERT_EQ(m_store.Stores(), 1);
    ASSERT_FALSE(m_store.Rows().begin()->second.Plate.has_value());

    const std::vector<FrameResult> solved = Scan(m_store, m_folder.Path(), &m_solving);
    ASSERT_EQ(solved.size(), 1U);
    EXPECT_TRUE(solved[0].Plate.has_value());
    // One store from the first scan and one for the newly solved record. The map cannot show this,
    // because the second store overwrites the same row.
    EXPECT_EQ(m_store.Stores(), 2);
    EXPECT_TRUE(m_store.Rows().begin()->second.Plate.has_value());

    // Already solved with the open database: taken as it is, not stored again.
    const std::vector<FrameResult> again = Scan(m_store, m_folder.Path(), &m_solving);
    ASSERT_EQ(again.size(), 1U);
    EXPECT_TRUE(again[0].Plate.has_value());
    // Still 2: the third scan reused the stored plate.
    EXPECT_EQ(m_store.Stores(), 2);
}

TEST_F(FrameScanSolving, WithoutSolvingNothingIsSolved) {
    const std::vector<FrameResult> records = Scan(m_store, m_folder.Path(), nullptr);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_FALSE(records[0].Plate.has_value());
    EXPECT_FALSE(records[0].PlateVersion.has_value());
}

} // namespace
} // namespace halvorn
