/*
 * Turns the figures of a build-up step into the short texts of the panel and places its detail
 * window. The functions keep no state and work from their arguments alone. Most numbers go through
 * one invariant format, so they read alike under any system language; the star count follows the
 * user's locale instead. A dash stands for a figure that is not there.
 */
#include "viewmodels/buildup/BuildUpTexts.h"

#include "common/NumberCulture.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace halvorn::app {
namespace {

QString Formatted(double value, const char* pattern) {
    return QString::fromStdString(NumberCulture::Invariant().Format(value, pattern));
}

// The floor of 1e-9 keeps a noise of 0 from dividing by zero; the ratio then comes out huge but
// finite.
double Ratio(const BuildUpStep& step) {
    return step.SingleNoise / std::max(step.Noise, 1e-9);
}

QString Frames(int count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" frame") : QStringLiteral(" frames"));
}

} // namespace

QString BuildUpTexts::DescribeStep(const BuildUpStep& step) {
    if (step.Final) {
        return QStringLiteral("Finished  ·  ") + QString::number(step.Added) + QStringLiteral(" frames, outliers left out");
    }
    return QStringLiteral("Frame ") + QString::number(step.Added) + QStringLiteral(" / ") + QString::number(step.Total);
}

QString BuildUpTexts::CleanerTip(const BuildUpStep& step) {
    QString tip = QStringLiteral("Noise ") + Formatted(step.Noise, "0.0") + QStringLiteral(" ADU, against ") +
                  Formatted(step.SingleNoise, "0.0") + QStringLiteral(" in one frame - ") +
                  Formatted(Ratio(step), "0.0") + QStringLiteral("x less. ");
    if (!step.Final) {
        tip += QStringLiteral("The best these frames could give, by their weights: ") +
               Formatted(step.IdealNoise, "0.0") + QStringLiteral(".");
    }
    return tip;
}

QString BuildUpTexts::Cleaner(const BuildUpStep& step) {
    return Formatted(Ratio(step), "0.0") + QStringLiteral("×");
}

QString BuildUpTexts::Duration(double seconds) {
    if (seconds < 90) {
        return Formatted(seconds, "0") + QStringLiteral(" s");
    }
    if (seconds < 3600) {
        return Formatted(seconds / 60, "0") + QStringLiteral(" min");
    }
    // Hours and minutes are cut, not rounded, so the minutes never reach 60: 7199 s gives "1 h 59
    // min". Minutes below ten get a leading zero, as in "1 h 02 min" for 3725 s.
    const auto hours = static_cast<long long>(std::floor(seconds / 3600));
    const double rest = seconds - static_cast<double>(hours) * 3600;
    const auto minutes = static_cast<long long>(std::floor(rest / 60));
    return QString::number(hours) + QStringLiteral(" h ") + QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0')) +
           QStringLiteral(" min");
}

QString BuildUpTexts::Exposure(const BuildUpStep& step) {
    return step.Exposure > 0 ? Duration(step.Exposure) : QStringLiteral("-");
}

QString BuildUpTexts::Stars(const BuildUpStep& step) {
    return step.Stars < 0 ? QStringLiteral("-") : QLocale().toString(static_cast<qlonglong>(step.Stars));
}

QString BuildUpTexts::StarsGain(int stars, int firstStars, int index) {
    // The bare word also covers a first count of 0, which could not be divided by.
    if (stars < 0 || firstStars <= 0 || index == 0) {
        return QStringLiteral("stars");
    }
    // The pattern has a part each for gain, loss and no change: 70 stars after 50 give "+40%", and
    // 50 after 50 give "0%" without a sign.
    return QStringLiteral("stars  ·  ") +
           Formatted(static_cast<double>(stars - firstStars) / firstStars, "+0%;-0%;0%");
}

QString BuildUpTexts::StackLabel(const BuildUpStep& step) {
    return step.Final ? QStringLiteral("stack of ") + QString::number(step.Added) : Frames(step.Added);
}

QString BuildUpTexts::PassLine(const QString& progress, const QString& rejection) {
    // Without progress the line stays empty, even when a rejection text is there.
    if (progress.isEmpty() || rejection.isEmpty()) {
        return progress;
    }
    return progress + QStringLiteral("  ·  ") + rejection;
}

QString BuildUpTexts::PassProgress(bool secondPass, int done, int total, int skipped) {
    // Shows the frame being worked on, not the number finished: 2 done of 20 reads "3 / 20". The
    // cap keeps 20 done from reading "21 / 20".
    const QString count = QString::number(std::min(done + 1, total)) + QStringLiteral(" / ") + QString::number(total);
    if (secondPass) {
        return QStringLiteral("Second pass  ·  ") + count;
    }
    QString text = QStringLiteral("Aligning  ·  ") + count;
    if (skipped > 0) {
        text += QStringLiteral("  ·  ") + QString::number(skipped) + QStringLiteral(" left out");
    }
    return text;
}

StackResult::Region BuildUpTexts::FocusRect(const BuildUpStep& step, int focusX, int focusY) {
    const int cx = focusX < 0 ? step.SensorWidth / 2 : focusX;
    const int cy = focusY < 0 ? step.SensorHeight / 2 : focusY;
    // On a stack 6000 wide with a crop of 400, a focus at 100 gives 0 and one at 5900 gives 5600.
    // The inner max keeps the upper bound from going below 0, since std::clamp needs its bounds in
    // order.
    const int x0 = std::clamp(cx - step.CropWidth / 2, 0, std::max(step.SensorWidth - step.CropWidth, 0));
    const int y0 = std::clamp(cy - step.CropHeight / 2, 0, std::max(step.SensorHeight - step.CropHeight, 0));
    return {.X = x0, .Y = y0, .Width = step.CropWidth, .Height = step.CropHeight};
}

} // namespace halvorn::app
