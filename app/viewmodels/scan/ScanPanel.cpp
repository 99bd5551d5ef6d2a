/*
 * Keeps the scan card's state and turns frame counts into a rate and a time left. Setters signal
 * only when Assign reports a change, and a change of running or re-grading reaches the shared
 * state before the card's own signals. StartCounting has to come before a run's Count calls: it
 * resets the start time and the samples they measure against.
 */
#include "viewmodels/scan/ScanPanel.h"

#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/scan/ScanReport.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace halvorn::app {
namespace {

using ScanReport::Grouped;

constexpr auto RateWindow = std::chrono::seconds(20);

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

} // namespace

ScanPanel::ScanPanel(SettingsSaver& settings, const SteadyClock& clock, Needs needs, QObject* parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_needs(std::move(needs)),
      m_calculateMetrics(settings.Settings().CalculateMetrics) {}

void ScanPanel::SetFolderPath(const QString& path) {
    if (Assign(m_folderPath, path)) {
        emit FolderPathChanged();
    }
}

void ScanPanel::SetScanSubfolders(bool on) {
    if (Assign(m_scanSubfolders, on)) {
        emit ScanSubfoldersChanged();
    }
}

void ScanPanel::SetCalculateMetrics(bool on) {
    if (!Assign(m_calculateMetrics, on)) {
        return;
    }
    m_settings.Settings().CalculateMetrics = on;
    m_settings.Request();
    emit CalculateMetricsChanged();
}

// Leaves the settings untouched, which is what lets RestoreCalculateMetrics read the saved choice
// back from them.
void ScanPanel::SuspendCalculateMetrics() {
    if (Assign(m_calculateMetrics, false)) {
        emit CalculateMetricsChanged();
    }
}

void ScanPanel::RestoreCalculateMetrics() {
    if (Assign(m_calculateMetrics, m_settings.Settings().CalculateMetrics)) {
        emit CalculateMetricsChanged();
    }
}

void ScanPanel::SetRunning(bool running, bool listing, bool cancelling) {
    // Busy also covers a re-grade, so it is compared across the whole change: a scan that ends
    // while a re-grade runs leaves it true and sends no IsBusyChanged.
    const bool wasBusy = IsBusy();
    m_scanning->store(running);
    PublishRunning(running, m_isRejudging);
    if (Assign(m_isRunning, running)) {
        emit IsRunningChanged();
    }
    if (Assign(m_isListing, listing)) {
        emit IsListingChanged();
    }
    if (Assign(m_isCancelling, cancelling)) {
        emit IsCancellingChanged();
    }
    if (wasBusy != IsBusy()) {
        emit IsBusyChanged();
    }
}

void ScanPanel::PublishRunning(bool running, bool rejudging) {
    if (m_needs.SharedState != nullptr) {
        m_needs.SharedState->SetScanRunning(running, rejudging);
    }
}

void ScanPanel::SetRejudging(bool on) {
    const bool wasBusy = IsBusy();
    // The new value is passed on directly because m_isRejudging still holds the old one here.
    PublishRunning(m_isRunning, on);
    if (Assign(m_isRejudging, on)) {
        emit IsRejudgingChanged();
    }
    if (wasBusy != IsBusy()) {
        emit IsBusyChanged();
    }
}

void ScanPanel::SetTexts(const QString& headline, const QString& detail) {
    if (Assign(m_scanHeadline, headline)) {
        emit ScanHeadlineChanged();
    }
    if (Assign(m_scanDetail, detail)) {
        emit ScanDetailChanged();
    }
}

void ScanPanel::SetProgress(double percent) {
    if (Assign(m_progress, percent)) {
        emit ProgressChanged();
    }
}

void ScanPanel::StartCounting() {
    m_scanStarted = m_clock.Now();
    m_rateSamples.clear();
}

QString ScanPanel::Count(std::size_t done, std::size_t total, std::size_t stored) {
    const auto now = m_clock.Now();
    m_rateSamples.emplace_back(done, now);
    // Two samples stay however old they are. With one frame every 30 seconds the window is then 30
    // seconds and the rate 1/30, where a single sample would give a window of zero.
    while (m_rateSamples.size() > 2 && now - m_rateSamples.front().second > RateWindow) {
        m_rateSamples.pop_front();
    }
    const double window = Seconds(now - m_rateSamples.front().second);
    const double elapsed = Seconds(now - m_scanStarted);
    constexpr double ShortestWindow = 2;
    constexpr double ShortestElapsed = 0.2;
    // If the oldest sample kept is 100 frames at 10 s and now is 170 at 30 s, the rate is 70 / 20
    // = 3.5. Below a 2 second window the average since StartCounting serves, and in the first 0.2
    // seconds the rate is 0. The counts are unsigned, so `done` must not fall during a run or
    // exceed `total`.
    const double rate = window >= ShortestWindow    ? static_cast<double>(done - m_rateSamples.front().first) / window
                        : elapsed > ShortestElapsed ? static_cast<double>(done) / elapsed
                                                    : 0.0;
    // A rate of 0 would divide by zero; the text made from the 0 instead is not shown, as both
    // uses test the rate.
    const QString left = TimeLeft(rate > 0 ? static_cast<double>(total - done) / rate : 0);
    const QString rateText = QLocale().toString(rate, 'f', 1);
    QStringList detail;
    if (stored > 0) {
        detail.push_back(Grouped(stored) + " from earlier scans");
    }
    if (rate > 0) {
        detail.push_back(rateText + " frames/s");
        if (done < total) {
            detail.push_back("about " + left + " left");
        }
    }
    SetTexts(QString(m_calculateMetrics ? "Scanning" : "Reading headers of") + " " + Grouped(done) + " of " +
                 Grouped(total) + " frames",
             detail.join("  ·  "));
    return "Scanning " + QString::number(done) + " / " + QString::number(total) + " · " + rateText + " frames/s" +
           (rate > 0 ? " · ~" + left + " left" : QString());
}

QString ScanPanel::TimeLeft(double seconds) {
    constexpr double Minute = 60;
    constexpr double Hour = 3600;
    if (seconds < Minute) {
        return QString::number(std::nearbyint(seconds)) + "s";
    }
    if (seconds < Hour) {
        // Whole minutes are cut off, not rounded, so the rest is not negative: 247 seconds give 4
        // minutes and 7 seconds.
        const int minutes = static_cast<int>(seconds / Minute);
        return QString::number(minutes) + "m " + QString::number(std::nearbyint(seconds - minutes * Minute)) + "s";
    }
    // Rounded to minutes before the split, so the minutes cannot reach 60: 7199 seconds become 120
    // minutes and "2h 00m".
    const auto totalMinutes = static_cast<long long>(std::nearbyint(seconds / Minute));
    return QString::number(totalMinutes / 60) + "h " + QString("%1").arg(totalMinutes % 60, 2, 10, QChar('0')) + "m";
}

} // namespace halvorn::app
