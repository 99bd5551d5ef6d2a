/*
 * Builds the status line's sentences from plain counts, without touching the list or the run. The
 * longer reports are put together from fragments, and a fragment whose count is zero is mostly
 * left out. Spaces and full stops belong to the fragments themselves, so a changed fragment must
 * keep its leading space or the sentence runs together. Grouped and Plural supply the numbers and
 * word endings.
 */
#include "viewmodels/scan/ScanReport.h"

#include <QLocale>
#include <QStringList>

namespace halvorn::app::ScanReport {
namespace {

// A count's change since a re-grade began: empty when none, else " (+n)" or " (−n)".
QString Change(int before, int after) {
    if (before == after) {
        return {};
    }
    // The subtraction is turned round for a fall, so %1 stays positive and the sign comes from the
    // text: 12 before and 10 after gives " (−2)".
    return after > before ? QString(" (+%1)").arg(after - before) : QString(" (−%1)").arg(before - after);
}

} // namespace

QString Grouped(std::size_t value) {
    // The cast picks one definite overload of QLocale::toString, since the type behind size_t
    // differs between platforms.
    return QLocale().toString(static_cast<qulonglong>(value));
}

QString Plural(std::size_t count, const char* one, const char* many) {
    // Zero takes the plural, as in "0 frames". Callers pass whole words with their leading space
    // or bare endings such as "y" and "ies".
    return count == 1 ? one : many;
}

QString ListingNotes(const ScanFiles& found) {
    // Stays empty when nothing was skipped or left out; otherwise each note begins with a space,
    // so callers can append the result to a finished sentence.
    QString notes;
    if (!found.Products.empty()) {
        notes += " Skipped " + QString::number(found.Products.size()) + " processed file" +
                 Plural(found.Products.size(), "", "s") + " (masters, stacks, Siril/APP intermediates).";
    }
    if (!found.Copies.empty()) {
        // The list is not empty here, so front() is valid. One pair of folders stands as the
        // example for however many copies there are.
        const auto& first = found.Copies.front();
        notes += " Left out " + QString::number(found.Copies.size()) + " cop" +
                 Plural(found.Copies.size(), "y", "ies") + " of frames that are in two folders (e.g. " +
                 QString::fromStdString(first.Copy.parent_path().string()) + " has the frames of " +
                 QString::fromStdString(first.Kept.parent_path().string()) + ").";
    }
    return notes;
}

QString AlreadyScanned(std::size_t removed, std::size_t known) {
    // With 2 removed and 12 known this reads "Removed 2 frames no longer on disk. Already scanned
    // - all 12 frames are in the results."; with 1 known the ending becomes "frame is".
    return (removed > 0 ? "Removed " + Grouped(removed) + Plural(removed, " frame", " frames") + " no longer on disk. "
                        : QString()) +
           "Already scanned - all " + QString::number(known) + " frame" + Plural(known, " is", "s are") +
           " in the results. Clear to scan afresh.";
}

QString Cancelled(const Ended& run) {
    QString cacheNote;
    if (run.Stored > 0) {
        // Stored is a part of Processed, so the unsigned subtraction holds: 40 processed with 30
        // stored gives "30 from earlier scans, 10 read."
        cacheNote = run.Stored == run.Processed
                        ? QString(" All from earlier scans - no files read.")
                        : QString(" %1 from earlier scans, %2 read.").arg(run.Stored).arg(run.Processed - run.Stored);
    }
    return "Cancelled - kept the " + QString::number(run.Added) + " of " + QString::number(run.Total) + " frame" +
           Plural(run.Total, "", "s") + " scanned so far" +
           (run.BaseCount > 0 ? " (" + QString::number(run.Rows) + " in the results)." : ".") + cacheNote +
           (run.Unreadable > 0 ? " " + QString::number(run.Unreadable) + " could not be read." : QString()) +
           " Scan again to finish the rest.";
}

QString Finished(const Ended& run) {
    QStringList items;
    // A run that extended an existing list reports what it added and the new total; a run into an
    // empty list reports the light frames alone.
    items.push_back(run.BaseCount > 0 ? "Added " + Grouped(run.Added) + Plural(run.Added, " frame", " frames") +
                                            " - now " + Grouped(run.Lights) +
                                            Plural(run.Lights, " light frame", " light frames")
                                      : (run.Metrics ? "Analysed " : "Read ") + Grouped(run.Lights) +
                                            Plural(run.Lights, " light frame", " light frames"));
    if (run.Stored > 0) {
        items.push_back(run.Stored == run.Processed
                            ? QString("all from stored scans")
                            : Grouped(run.Processed - run.Stored) + " read, " + Grouped(run.Stored) + " stored");
    }
    if (run.Unreadable > 0) {
        items.push_back(Grouped(run.Unreadable) + " unreadable");
    }
    if (run.WithoutMetrics > 0) {
        items.push_back(Grouped(run.WithoutMetrics) + " without metrics (turn on Metrics and Scan)");
    }
    QStringList skipped;
    if (run.SkippedCalibration > 0) {
        skipped.push_back(Grouped(run.SkippedCalibration) + " calibration");
    }
    if (run.SkippedProducts > 0) {
        skipped.push_back(Grouped(run.SkippedProducts) + " processed");
    }
    if (!skipped.isEmpty()) {
        // Both kinds share one item: 5 and 2 give "skipped 5 calibration + 2 processed files".
        items.push_back("skipped " + skipped.join(" + ") + " files");
    }
    // Removed rows take precedence, so the summary mentions either removed or forgotten frames,
    // not both.
    if (run.Removed > 0) {
        items.push_back("removed " + Grouped(run.Removed) + Plural(run.Removed, " frame", " frames") +
                        " no longer on disk");
    } else if (run.Forgotten > 0) {
        items.push_back("forgot " + Grouped(run.Forgotten) + Plural(run.Forgotten, " stored frame", " stored frames") +
                        " no longer on disk");
    }
    return items.join(" · ") + ".";
}

QString Regraded(double seconds, int goodBefore, int good, int badBefore, int bad) {
    return "Screening applied in " + QLocale().toString(seconds, 'f', 1) + "s: " +
           Grouped(static_cast<std::size_t>(good)) + " good" + Change(goodBefore, good) + ", " +
           Grouped(static_cast<std::size_t>(bad)) + " rejected" + Change(badBefore, bad) + ".";
}

} // namespace halvorn::app::ScanReport
