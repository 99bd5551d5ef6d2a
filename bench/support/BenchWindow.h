#pragma once

#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "stores/ScanCache.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/owner/MainViewModel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace halvorn::bench {

// The window's view model with its real services over a scan database of its own, its frames scanned with the
// metrics on and stacking on the processor.
struct BenchWindow {
    app::AppSettings Settings;
    app::NightVision NightVision{false};
    app::QtServices Services;
    app::MainViewModel ViewModel;

    BenchWindow(const std::filesystem::path& database, const std::filesystem::path& frames)
        : ViewModel(Settings, app::ScanCache::TryOpen(database), Services.Services(), NightVision, {}) {
        ViewModel.Stack()->SetStackUseGpu(false);
        ViewModel.Scan()->SetFolderPath(QString::fromStdString(frames.string()));
        ViewModel.Scan()->SetCalculateMetrics(true);
        ViewModel.Scan()->Analyse();
        WaitWhile([&] { return ViewModel.Scan()->IsBusy(); });
    }

    template <typename Test> static void WaitWhile(const Test& busy) {
        while (busy()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        }
    }
};

// The best of a run's timings; 0 without any.
inline double Best(const std::vector<double>& seconds) {
    return seconds.empty() ? 0 : *std::ranges::min_element(seconds);
}

} // namespace halvorn::bench
