#include "viewmodels/common/SettingsSaver.h"

#include "ManualServices.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace halvorn::app {
namespace {

// The saver over a pool the test runs by hand: the file is written there, never on the UI thread's turn.
class SettingsSaverTest : public ::testing::Test {
protected:
    static std::string StoredSubfolder() { return AppSettings::Load().RejectedSubfolder; }

    testing::UserFolders m_folders;
    testing::ManualServices m_services;
    AppSettings m_settings;
};

TEST_F(SettingsSaverTest, OnAPoolTheUiThreadsTurnOnlyCopiesTheRecord) {
    SettingsSaver saver(m_settings, m_services, &m_services);
    m_settings.RejectedSubfolder = "first";
    saver.Request();
    m_services.RunPosted();
    EXPECT_NE(StoredSubfolder(), "first") << "not written on the UI thread";
    // Changed again before the pool wrote: the newest copy is the one written, once.
    m_settings.RejectedSubfolder = "second";
    saver.Request();
    m_services.RunPosted();
    EXPECT_EQ(m_services.RunBackground(), 1);
    EXPECT_EQ(StoredSubfolder(), "second");
}

TEST_F(SettingsSaverTest, ASaveStillWaitingIsWrittenWhenTheSaverGoes) {
    struct Case {
        const char* Name;
        bool Posted; // the UI thread's turn came, so only the pool's job waits
    };
    for (const Case& test : {Case{"on the UI thread", false}, Case{"on the pool", true}}) {
        std::optional<SettingsSaver> saver(std::in_place, m_settings, m_services, &m_services);
        m_settings.RejectedSubfolder = test.Name;
        saver->Request();
        if (test.Posted) {
            m_services.RunPosted();
        }
        saver.reset();
        EXPECT_EQ(StoredSubfolder(), test.Name);
        m_services.Settle(); // a job left on the pool finds nothing to write
        EXPECT_EQ(StoredSubfolder(), test.Name);
    }
}

TEST_F(SettingsSaverTest, FlushReturnsOnceTheFileHoldsTheChange) {
    SettingsSaver saver(m_settings, m_services, &m_services);
    m_settings.RejectedSubfolder = "flushed";
    saver.Request();
    saver.Flush();
    EXPECT_EQ(StoredSubfolder(), "flushed");
}

TEST_F(SettingsSaverTest, SaveNowIsNeverUndoneByAnOlderCopyOnThePool) {
    SettingsSaver saver(m_settings, m_services, &m_services);
    m_settings.RejectedSubfolder = "older";
    saver.Request();
    m_services.RunPosted(); // the older copy now waits on the pool
    m_settings.RejectedSubfolder = "newer";
    saver.SaveNow();
    EXPECT_EQ(StoredSubfolder(), "newer");
    m_services.Settle();
    EXPECT_EQ(StoredSubfolder(), "newer") << "the pool's job wrote the older copy over the newer file";
}

// A pool whose every job runs on a thread of its own, so the saver's hand-over between the UI thread and its
// writer is run as the window runs it, where the thread checker sees it.
class ThreadPerJobPool final : public BackgroundPool {
public:
    void RunShort(std::function<void()> job) override { m_threads.emplace_back(std::move(job)); }
    void RunLong(std::function<void(std::stop_token)> run) override { m_threads.emplace_back(std::move(run)); }
    void StopAndWait() override { m_threads.clear(); }

private:
    std::vector<std::jthread> m_threads;
};

TEST_F(SettingsSaverTest, WritesOnThreadsEndWithTheNewestSettings) {
    constexpr int Changes = 40;
    ThreadPerJobPool pool;
    {
        SettingsSaver saver(m_settings, m_services, &pool);
        for (int change = 0; change < Changes; ++change) {
            m_settings.RejectedSubfolder = "change " + std::to_string(change);
            saver.Request();
            m_services.RunPosted();
            if (change % 4 == 3) {
                saver.SaveNow();
                EXPECT_EQ(StoredSubfolder(), m_settings.RejectedSubfolder);
            }
        }
        m_settings.RejectedSubfolder = "last";
        saver.SaveNow();
        EXPECT_EQ(StoredSubfolder(), "last");
    }
    pool.StopAndWait();
    EXPECT_EQ(StoredSubfolder(), "last");
}

} // namespace
} // namespace halvorn::app
