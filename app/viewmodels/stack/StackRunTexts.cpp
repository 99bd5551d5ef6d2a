/*
 * Turns the numbers of a stacking run into refusals, progress and captions, without keeping any
 * state. MemoryNeed and ScratchBytes estimate bytes from one frame, and the two refusal functions
 * compare such estimates with what the machine has, an empty optional meaning that the run may go
 * ahead. The remaining functions word the phases, the masters and the finished stack.
 */
#include "viewmodels/stack/StackRunTexts.h"

#include "measure/FrameResult.h"
#include "stackrecords/StackProgress.h"
#include "viewmodels/records/StackFrameSets.h"

#include <algorithm>
#include <cmath>

namespace halvorn::app {
namespace {

constexpr double Gibibyte = 1024.0 * 1024.0 * 1024.0;
constexpr std::int64_t BytesPerSample = 4;
constexpr std::int64_t Buffers = 12;
constexpr std::int64_t FullResolutionBuffers = 20;
constexpr double MostMemoryShare = 0.8;
constexpr std::int64_t ScratchFreeBytes = std::int64_t{1} << 31;
constexpr double ScratchHeadroom = 1.05;
constexpr QChar LeftOutMark(0x1f);

// Divides by 2^30, so 1,920,000,000 bytes read "1.8 GB".
QString Gigabytes(std::int64_t bytes) {
    return QString::number(static_cast<double>(bytes) / Gibibyte, 'f', 1) + " GB";
}

// A negative time gives "0", and halves round up, so 3.5 gives "4".
QString Seconds(double seconds) {
    return QString::number(std::llround(std::max(0.0, seconds)));
}

} // namespace

std::int64_t StackRunTexts::MemoryNeed(const FrameResult& first, bool fullResolution) {
    const std::int64_t bin = std::max(1, first.AnalysisBin);
    // Full resolution costs the larger buffer count only when the analysis was binned; with a bin
    // of 1 the switch changes nothing.
    const std::int64_t buffers = fullResolution && bin > 1 ? FullResolutionBuffers : Buffers;
    // Starting from a 64-bit width keeps the whole product in 64 bits. A 3000x2000 analysis at bin
    // 2 is 24,000,000 pixels, so 12 buffers of 4 bytes need 1,152,000,000 bytes.
    return std::int64_t{first.Width} * first.Height * bin * bin * BytesPerSample * buffers;
}

std::optional<QString> StackRunTexts::MemoryRefusal(const FrameResult& first, bool fullResolution,
                                                    std::int64_t availableBytes) {
    const std::int64_t need = MemoryNeed(first, fullResolution);
    // An unknown amount of memory or a frame without a size cannot be judged, so neither refuses
    // the run.
    if (availableBytes <= 0 || need <= 0 || static_cast<double>(need) <= MostMemoryShare * availableBytes) {
        return std::nullopt;
    }
    return QStringLiteral("Stacking %1x%2 frames needs about %3 of free memory; this machine has %4.")
        .arg(first.Width)
        .arg(first.Height)
        .arg(Gigabytes(need), Gigabytes(availableBytes));
}

std::int64_t StackRunTexts::ScratchBytes(const FrameResult& first, int count) {
    // Counts the analysed size, one plane for unbinned frames and three otherwise: 100 frames of
    // 3000x2000 at bin 2 need 100 x 6,000,000 x 4 x 3 = 7,200,000,000 bytes.
    const std::int64_t planes = first.AnalysisBin < 2 ? 1 : 3;
    const std::int64_t need = std::int64_t{count} * first.Width * first.Height * BytesPerSample * planes;
    return need <= ScratchFreeBytes ? 0 : need;
}

std::optional<QString> StackRunTexts::ScratchRefusal(std::int64_t needBytes, std::int64_t freeBytes,
                                                     const QString& temporaryFolder) {
    // Zero free bytes is a real reading and is refused; only a negative one passes as unknown.
    if (needBytes <= 0 || freeBytes < 0 || static_cast<double>(freeBytes) >= ScratchHeadroom * needBytes) {
        return std::nullopt;
    }
    // One arg call fills all three places at once, so a percent sign and digit in the folder's
    // name are not taken for a place to fill.
    return QStringLiteral("This stack needs about %1 of scratch space, and the temporary folder (%2) has %3 free. "
                          "Choose another temporary folder below (on a disk with room), or switch the GPU off.")
        .arg(Gigabytes(needBytes), temporaryFolder, Gigabytes(freeBytes));
}

QString StackRunTexts::PhaseText(const StackProgress& report) {
    // Done counts finished frames, so the one in work is Done + 1, held at Total once the last is
    // finished.
    return QStringLiteral("%1 - frame %2 of %3")
        .arg(QString::fromStdString(report.PhaseText()))
        .arg(std::min(report.Done + 1, report.Total))
        .arg(report.Total);
}

double StackRunTexts::ProgressOf(const StackProgress& report, bool reject) {
    const bool secondPass = report.Phase == StackProgress::Pass::Rejecting;
    const double share = reject ? 0.5 : 1.0;
    // With rejection, 5 of 10 frames give 0.25 in the first pass and 0.75 in the second. A total
    // of 0 is divided as 1.
    const double value = share * report.Done / std::max(report.Total, 1) + (secondPass ? 0.5 : 0.0);
    return std::clamp(value, 0.0, 1.0);
}

QString StackRunTexts::MeasuringText(int done, int total) {
    return QStringLiteral("Measuring the frames - %1 of %2").arg(std::min(done + 1, total)).arg(total);
}

QString StackRunTexts::MastersText(bool dark, bool bias, bool flat, bool darkFlat, bool perNight) {
    QStringList kinds;
    // The order of this list is the order of the words, whichever masters were used.
    for (const auto& [used, word] : {std::pair{dark, "dark"}, std::pair{bias, "bias"}, std::pair{flat, "flat"},
                                     std::pair{darkFlat, "dark flat"}}) {
        if (used) {
            kinds.append(QString::fromLatin1(word));
        }
    }
    if (kinds.isEmpty()) {
        return QStringLiteral("no masters");
    }
    return kinds.join(QStringLiteral(", ")) + (perNight ? QStringLiteral(" per night") : QString()) + " applied";
}

QString StackRunTexts::Caption(int usedFrames, int set, const QString& masters, double seconds,
                               const std::optional<QString>& keptName, const QStringList& leftOut) {
    // An out-of-range set is brought to the nearest known one before it is named; the good set
    // goes unnamed in the caption.
    const int clamped = std::clamp(set, 0, StackFrameSets::Chosen);
    QString first = QStringLiteral("Stack of %1 frame%2").arg(usedFrames).arg(usedFrames == 1 ? "" : "s");
    if (clamped != StackFrameSets::Good) {
        first += " (" + StackFrameSets::Noun(clamped) + ")";
    }
    const QString where = keptName ? QStringLiteral("saved as Stacks/") + *keptName : QStringLiteral("temporary");
    QString caption = QStringList{first, masters, Seconds(seconds) + " s", where}.join(QStringLiteral(" · "));
    // The mark separates the one-line caption from the left-out names, which follow one per line.
    if (!leftOut.isEmpty()) {
        caption += LeftOutMark + leftOut.join('\n');
    }
    return caption;
}

QString StackRunTexts::FinishedStatus(int usedFrames, double seconds, const std::optional<QString>& keptFolder) {
    return QStringLiteral("Stacked %1 frames in %2 s").arg(usedFrames).arg(Seconds(seconds)) +
           (keptFolder ? QStringLiteral(" - saved in ") + *keptFolder + "." : QStringLiteral(" (temporary)."));
}

} // namespace halvorn::app
