#include "viewmodels/SettingsSaver.h"

#include "ManualServices.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>

#include <optional>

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

} // namespace
} // namespace halvorn::app
