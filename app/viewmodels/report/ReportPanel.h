#pragma once

#include "services/NightVision.h"
#include "viewmodels/common/StatusReport.h"
#include "viewmodels/report/paint/ReportInk.h"
#include "workflow/report/OpticsReport.h"
#include "workflow/report/SessionReport.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace halvorn::app {

class FrameRow;

// The night report panel: the report of the anchor frame's target and night, built from the frame list's rows on
// the UI thread, the frame chosen on it, and the report as text for the clipboard. What it asks of the window
// comes in through Needs.
class ReportPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool HasNightReport READ HasNightReport NOTIFY NightReportChanged)
    Q_PROPERTY(bool IsRefreshing READ IsRefreshing NOTIFY IsRefreshingChanged)
    Q_PROPERTY(bool HasNightOptics READ HasNightOptics NOTIFY NightReportChanged)
    Q_PROPERTY(QString Target READ Target NOTIFY NightReportChanged)
    Q_PROPERTY(QString NightWithYear READ NightWithYear NOTIFY NightReportChanged)
    Q_PROPERTY(QString Rig READ Rig NOTIFY NightReportChanged)
    Q_PROPERTY(QString Summary READ Summary NOTIFY NightReportChanged)
    Q_PROPERTY(QString KeptFramesText READ KeptFramesText NOTIFY NightReportChanged)
    Q_PROPERTY(QString KeptTimeText READ KeptTimeText NOTIFY NightReportChanged)
    Q_PROPERTY(QString LostTimeText READ LostTimeText NOTIFY NightReportChanged)
    Q_PROPERTY(QString LostCauseText READ LostCauseText NOTIFY NightReportChanged)
    Q_PROPERTY(QString MedianFwhmText READ MedianFwhmText NOTIFY NightReportChanged)
    Q_PROPERTY(QString SamplingText READ SamplingText NOTIFY NightReportChanged)
    Q_PROPERTY(QString AllNights READ AllNights NOTIFY NightReportChanged)
    Q_PROPERTY(QStringList FilterLines READ FilterLines NOTIFY NightReportChanged)
    Q_PROPERTY(QStringList LossLines READ LossLines NOTIFY NightReportChanged)
    Q_PROPERTY(int ReportFrameIndex READ ReportFrameIndex NOTIFY ReportFrameChanged)
    Q_PROPERTY(QString ReportFramePath READ ReportFramePath NOTIFY ReportFrameChanged)
    Q_PROPERTY(QString FrameTitle READ FrameTitle NOTIFY ReportFrameChanged)
    Q_PROPERTY(QString FrameBigValue READ FrameBigValue NOTIFY ReportFrameChanged)
    Q_PROPERTY(QString FrameVerdictText READ FrameVerdictText NOTIFY ReportFrameChanged)
    Q_PROPERTY(QStringList FrameReasons READ FrameReasons NOTIFY ReportFrameChanged)
    Q_PROPERTY(QString ShareFileName READ ShareFileName NOTIFY NightReportChanged)
    Q_PROPERTY(QString KeptShareText READ KeptShareText NOTIFY NightReportChanged)
    Q_PROPERTY(QString ShotTimeText READ ShotTimeText NOTIFY NightReportChanged)
    Q_PROPERTY(QString BestFwhmText READ BestFwhmText NOTIFY NightReportChanged)
    Q_PROPERTY(QString LostColour READ LostColour NOTIFY NightReportChanged)
    Q_PROPERTY(bool HasSizes READ HasSizes NOTIFY NightReportChanged)
    Q_PROPERTY(bool HasLosses READ HasLosses NOTIFY NightReportChanged)
    Q_PROPERTY(bool HasSampling READ HasSampling NOTIFY NightReportChanged)
    Q_PROPERTY(QVariantList RejectKinds READ RejectKinds NOTIFY NightReportChanged)
    Q_PROPERTY(QVariantList LossItems READ LossItems NOTIFY NightReportChanged)
    Q_PROPERTY(QVariantList FilterItems READ FilterItems NOTIFY NightReportChanged)
    Q_PROPERTY(QVariantList FrameMeasurements READ FrameMeasurements NOTIFY ReportFrameChanged)
    Q_PROPERTY(QVariantList FrameReasonItems READ FrameReasonItems NOTIFY ReportFrameChanged)
    Q_PROPERTY(QString FrameVerdictColour READ FrameVerdictColour NOTIFY ReportFrameChanged)
    Q_PROPERTY(QString OpticsCaption READ OpticsCaption NOTIFY NightReportChanged)
    // The night's combined star-size map, for the map control; empty without the optics.
    Q_PROPERTY(QVariantMap OpticsMap READ OpticsMap NOTIFY NightReportChanged)
    Q_PROPERTY(QString OpticsNightsTitle READ OpticsNightsTitle NOTIFY NightReportChanged)
    Q_PROPERTY(QVariantList OpticsNotes READ OpticsNotes NOTIFY NightReportChanged)
    Q_PROPERTY(QVariantList OpticsNights READ OpticsNights NOTIFY NightReportChanged)

public:
    struct Needs {
        std::function<std::vector<FrameRow*>()> LightRows; // every light row of the frame list
        std::function<FrameRow*()> Anchor;                 // the row whose target and night the report shows
        std::function<FrameRow*()> SelectedRow;            // the frame list's chosen row, or none
        std::function<void(FrameRow*)> SelectRow;          // chooses a row in the frame list
        std::function<void(FrameRow*)> OpenRow;            // shows a row in the single-frame view
        std::function<void(const QString&)> CopyText;      // puts a text on the clipboard
        std::function<void(const QImage&)> CopyImage{};    // puts a picture on the clipboard; none: not offered
        StatusReport Status;
        // The charts' colours and the culture of their few user-facing numbers; none: day colours, invariant.
        const NightVision* Night = nullptr;
        const NumberCulture* Culture = nullptr;
    };

    explicit ReportPanel(Needs needs, QObject* parent = nullptr);

    // Builds the report anew, or only counts it again when the frame list holds the same rows with the same records
    // as at the last build (a verdict pass changed their verdicts in place). The chosen frame stays when it is still
    // in the night; else the frame list's chosen row when it is; else the first frame.
    Q_INVOKABLE void RefreshReport();
    // Chooses the frame at an index of the report (held to the frames), and its row in the frame list.
    Q_INVOKABLE void SelectReportFrame(int index);
    // Moves the chosen frame by a number of frames, held to the first and last.
    Q_INVOKABLE void StepReportFrame(int step);
    // Shows the chosen frame in the single-frame view.
    Q_INVOKABLE void OpenReportFrame();
    // Follows a row chosen in the frame list without choosing it back.
    void SyncReportFrame(const FrameRow* row);
    Q_INVOKABLE void OnShareCopyText();
    // Puts the report's card on the clipboard; nothing without a report.
    Q_INVOKABLE void OnShareCopyImage();
    // Writes the report's card to the file chosen in the save dialog (a file URL or a path) in the format its
    // extension says (the dialog offers PNG); nothing without a report. A failure is shown and leaves an earlier
    // file as it was.
    Q_INVOKABLE void SaveShareImage(const QString& file);
    // The card of the report, empty without one.
    QImage RenderShareCard() const;

    const std::optional<SessionReport>& NightReport() const { return m_report; }
    // The rig's optics from the star shapes of the night's frames of the anchor's camera, whatever their target.
    const std::optional<OpticsReport>& NightOptics() const { return m_optics; }
    bool HasNightOptics() const { return m_optics.has_value(); }
    bool HasNightReport() const { return m_report.has_value(); }
    bool IsRefreshing() const { return m_refreshing; }
    QString Target() const;
    QString NightWithYear() const;
    QString Rig() const;
    QString Summary() const;
    QString KeptFramesText() const;
    QString KeptTimeText() const;
    QString LostTimeText() const;
    QString LostCauseText() const;
    QString MedianFwhmText() const;
    QString SamplingText() const;
    QString AllNights() const;
    QStringList FilterLines() const;
    QStringList LossLines() const;
    int ReportFrameIndex() const { return m_frameIndex; }
    QString ReportFramePath() const;
    QString FrameTitle() const;
    QString FrameBigValue() const;
    QString FrameVerdictText() const;
    QStringList FrameReasons() const;
    // The plain-text report, empty without one.
    QString ReportText() const;
    // The suggested name of a saved card: target and night, characters no file system takes replaced by "_".
    QString ShareFileName() const;
    static QString ShareFileName(const std::string& target, const std::string& night);
    QString KeptShareText() const;
    QString ShotTimeText() const;
    QString BestFwhmText() const;
    QString LostColour() const;
    bool HasSizes() const { return m_report && m_report->HasSizes(); }
    bool HasLosses() const { return m_report && !m_report->Losses.empty(); }
    bool HasSampling() const { return m_report && m_report->HasSampling(); }
    // Lists of {Text, Colour} (and {Filter, Text, Index} for the filters) for the view's legends and rows.
    QVariantList RejectKinds() const;
    QVariantList LossItems() const;
    QVariantList FilterItems() const;
    // The chosen frame's six measurements, {Label, Value}, in the card's order.
    QVariantList FrameMeasurements() const;
    QVariantList FrameReasonItems() const;
    QString FrameVerdictColour() const;
    QString OpticsCaption() const;
    QVariantMap OpticsMap() const;
    QString OpticsNightsTitle() const;
    QVariantList OpticsNotes() const;
    QVariantList OpticsNights() const;
    // What the charts draw with.
    const ReportInk& Ink() const { return m_ink; }

signals:
    void NightReportChanged();
    void IsRefreshingChanged();
    void ReportFrameChanged();

private:
    // What the last build read: the anchor, its target and night, every light row with its record's stamp, the
    // report's rows and the optics' items.
    struct Built {
        const FrameRow* Anchor = nullptr;
        QString Target;
        std::string Night;
        std::vector<FrameRow*> LightRows;
        std::vector<std::uint64_t> Stamps;
        std::vector<ReportRow> Rows;
        std::vector<OpticsReport::Item> Items;
    };

    // Builds the report and the optics from the light rows; none without an anchor.
    void Build(const FrameRow* anchor, const std::vector<FrameRow*>& lightRows);
    // Counts the report and the optics again from the last build's rows; false when the rows or their records are no
    // longer those.
    bool Recount(const FrameRow& anchor, const std::vector<FrameRow*>& lightRows);
    const ReportFrame* ChosenFrame() const;
    FrameRow* RowOf(const ReportFrame& frame) const;
    void Choose(int index, bool selectRow);

    Needs m_needs;
    NightVision m_dayColours{false}; // for a panel given no night vision
    ReportInk m_ink;
    std::optional<SessionReport> m_report;
    std::optional<OpticsReport> m_optics;
    // What a rebuild reuses of the last: each night's combined optics, and each start time's night.
    OpticsReport::NightCache m_opticsNights;
    std::unordered_map<std::string, std::string> m_nightOfDate;
    // The records the report borrows, kept alive while it lives even when the frame list drops their rows.
    std::vector<std::shared_ptr<const FrameResult>> m_results;
    Built m_built;
    QImage m_lastCopiedCard; // kept while the clipboard may still hand it out
    int m_frameIndex = -1;
    bool m_refreshing = false;
};

} // namespace halvorn::app
