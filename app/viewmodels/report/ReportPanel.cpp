/*
 * Keeps the night report of the anchor row's target and answers the view's questions about it,
 * about one chosen frame in it and about the optics. RefreshReport drives the state: it first
 * tries Recount, which updates the report in place when only verdicts changed, and otherwise calls
 * Build, which makes everything anew. The report points into measurement records that m_results
 * keeps alive, so the two are replaced together. The getters read m_report, m_optics or the frame
 * at m_frameIndex and return empty values when there is none. Choosing, opening and sharing go out
 * through the callbacks in m_needs.
 */
#include "viewmodels/report/ReportPanel.h"

#include "common/NumberCulture.h"
#include "common/SaveFailure.h"
#include "decorations/PictureExport.h"
#include "grading/SessionRules.h"
#include "measure/FrameResult.h"
#include "viewmodels/common/FileNameChars.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FwhmMapValues.h"
#include "viewmodels/report/paint/ShareCard.h"

#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <unordered_map>

namespace halvorn::app {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The dates a rebuild may keep beyond twice its rows' before its table of nights is emptied.
constexpr std::size_t NightsKeptBeyondRows = 1000;

// The view's colours are the screen's: mapped for night vision here, once per rebuild.
QString Shown(const ReportInk& ink, std::string_view colour) {
    return NightVision::Text(ink.Colour(colour));
}

// One legend entry as the view reads it. The map keys are plain text, so the compiler does not
// notice when a key here and its reader no longer agree.
QVariantMap Legend(const ReportInk& ink, const std::string& text, std::string_view colour) {
    return {{"Text", Q(text)}, {"Colour", Shown(ink, colour)}};
}

QVariantList Legends(const ReportInk& ink, const std::vector<LegendItem>& items) {
    QVariantList list;
    for (const LegendItem& item : items) {
        list.append(Legend(ink, item.Text, item.Colour));
    }
    return list;
}

} // namespace

// Anchor, LightRows, CopyText and Status are called without a test and must be set; SelectedRow,
// SelectRow, OpenRow and CopyImage may be left empty. m_ink is made from m_needs because the
// parameter has been moved from by then, so the class must declare m_needs before m_ink.
ReportPanel::ReportPanel(Needs needs, QObject* parent)
    : QObject(parent),
      m_needs(std::move(needs)),
      m_ink(m_needs.Night != nullptr ? *m_needs.Night : m_dayColours,
            m_needs.Culture != nullptr ? *m_needs.Culture : NumberCulture::Invariant()) {}

// Brings the report up to date and keeps the reader on the same frame where possible. The signals
// for the new content go out last, when report, index and flag agree, so a slot that reads the
// getters sees one consistent state.
void ReportPanel::RefreshReport() {
    m_refreshing = true;
    emit IsRefreshingChanged();
    const ReportFrame* before = ChosenFrame();
    // Copied as text, because the frame pointer leads into the report that Build is about to
    // replace.
    const std::string keptPath = before != nullptr ? before->Row.Result->Path : std::string();

    const FrameRow* anchor = m_needs.Anchor();
    const std::vector<FrameRow*> lightRows = anchor != nullptr ? m_needs.LightRows() : std::vector<FrameRow*>();
    // Recount may give up after changing part of m_built; that does no harm, since Build then
    // replaces the whole of it. Without an anchor Build clears the report.
    if (anchor == nullptr || !Recount(*anchor, lightRows)) {
        Build(anchor, lightRows);
    }

    int index = -1;
    if (m_report) {
        const FrameRow* selected = m_needs.SelectedRow ? m_needs.SelectedRow() : nullptr;
        const auto indexOf = [&](const std::string& path) {
            const auto found = std::find_if(m_report->Frames.begin(), m_report->Frames.end(),
                                            [&](const ReportFrame& frame) { return frame.Row.Result->Path == path; });
            return found == m_report->Frames.end() ? -1 : static_cast<int>(found - m_report->Frames.begin());
        };
        // The frame shown before is looked for first, by path, since its position may have moved;
        // then the row selected in the window; then the first frame. The index stays -1 only
        // without a report.
        index = keptPath.empty() ? -1 : indexOf(keptPath);
        if (index < 0 && selected != nullptr) {
            index = indexOf(selected->Result().Path);
        }
        index = std::max(index, 0);
    }
    m_frameIndex = index;
    m_refreshing = false;
    emit NightReportChanged();
    emit ReportFrameChanged();
    emit IsRefreshingChanged();
}

// Works on local values and moves them into the members at the end, so the old report stays whole
// while the new one is made. A null anchor leaves every local empty, which clears the panel.
void ReportPanel::Build(const FrameRow* anchor, const std::vector<FrameRow*>& lightRows) {
    Built built;
    std::optional<SessionReport> report;
    std::optional<OpticsReport> optics;
    std::vector<std::shared_ptr<const FrameResult>> results;
    if (anchor != nullptr) {
        built.Anchor = anchor;
        built.Target = anchor->TargetName();
        built.LightRows = lightRows;
        built.Stamps.reserve(lightRows.size());
        built.Rows.reserve(lightRows.size());
        built.Items.reserve(lightRows.size());
        results.reserve(lightRows.size());
        // Each date's night is read once and kept for the rebuilds after: the report asks for it several times per
        // row. The table is emptied when it holds far more dates than there are rows, so that dates no row has any
        // longer do not pile up.
        if (m_nightOfDate.size() > 2 * lightRows.size() + NightsKeptBeyondRows) {
            // With 300 light rows this happens above 2 * 300 + 1000 = 1600 dates. It must come
            // before the first lookup below, which hands out references into the table.
            m_nightOfDate.clear();
        }
        // Returns a reference instead of a copy. A standard map keeps references to its elements
        // valid while others are added, so earlier answers survive later lookups.
        const auto nightOfDateObs = [this](const std::optional<std::string>& dateObs) -> const std::string& {
            // Static, so that the reference returned for a frame without a date outlives the call.
            static const std::string undated;
            if (!dateObs) {
                return undated;
            }
            auto known = m_nightOfDate.find(*dateObs);
            if (known == m_nightOfDate.end()) {
                known = m_nightOfDate.emplace(*dateObs, SessionRules::NightOf(dateObs)).first;
            }
            return known->second;
        };
        for (FrameRow* row : lightRows) {
            // Shares ownership of the record, because the rows and items below hold only plain
            // pointers to it and would dangle if the row took a new record.
            results.push_back(row->SharedResult());
            const FrameResult* result = results.back().get();
            // One stamp for each light row, of whatever target, at the same position as in
            // LightRows; Recount compares them by that position.
            built.Stamps.push_back(result->InstanceStamp());
            // The optics items take the light frames of all targets, while the report's rows below
            // take the anchor's target only. Any verdict but "bad" counts as kept, an empty one
            // too.
            built.Items.push_back({result, result->Verdict != "bad", nightOfDateObs(result->DateObs)});
            if (row->TargetName() == built.Target) {
                built.Rows.push_back({result, row->IsManual()});
            }
        }
        const auto nightOf = [&nightOfDateObs](const ReportRow& row) { return nightOfDateObs(row.Result->DateObs); };
        built.Night = SessionRules::NightOf(anchor->Result().DateObs);
        report = SessionReport::Build(built.Target.toStdString(), built.Night, built.Rows, nightOf);
        if (report) {
            // Optics are built only beside a report, so m_optics is empty whenever m_report is.
            optics = OpticsReport::Build(anchor->Result(), built.Night, built.Items, &m_opticsNights);
        }
    }
    // The old report and optics go before the old records they were built from, so at no step does
    // a pointer in them outlive its record.
    m_report = std::move(report);
    m_optics = std::move(optics);
    m_results = std::move(results);
    m_built = std::move(built);
}

// The short way for a pass that changed only verdicts: it keeps the report's frames and counts
// them again. Returns false as soon as anything else differs, and the caller then builds anew.
bool ReportPanel::Recount(const FrameRow& anchor, const std::vector<FrameRow*>& lightRows) {
    // Rows are compared by address here, which tells whether the list holds the same rows in the
    // same order but not whether their records are still the same; the stamps below tell that.
    if (!m_report || &anchor != m_built.Anchor || anchor.TargetName() != m_built.Target ||
        lightRows != m_built.LightRows) {
        return false;
    }
    // The same records in the same rows of the same targets; only what a verdict pass writes may have changed.
    std::size_t next = 0;
    for (std::size_t i = 0; i < lightRows.size(); ++i) {
        const FrameRow& row = *lightRows[i];
        if (row.Result().InstanceStamp() != m_built.Stamps[i]) {
            return false;
        }
        if (row.TargetName() == m_built.Target) {
            // Walks the target's rows in the order Build added them, so next stays paired with its
            // row. Comparing addresses is reliable because m_results still holds the old records,
            // and a new one cannot take the place of a living one.
            if (next == m_built.Rows.size() || m_built.Rows[next].Result != &row.Result()) {
                return false;
            }
            m_built.Rows[next++].IsManual = row.IsManual();
        }
    }
    // A count that falls short means a row left the target. The report may also refuse the recount
    // itself, which leads to a full build as well.
    if (next != m_built.Rows.size() || !m_report->Recount(m_built.Rows)) {
        return false;
    }
    // The items point at the live records, so the new verdicts are read from there; the night kept
    // in each item stays as Build found it.
    for (OpticsReport::Item& item : m_built.Items) {
        item.Kept = item.Frame->Verdict != "bad";
    }
    m_optics = OpticsReport::Build(anchor.Result(), m_built.Night, m_built.Items, &m_opticsNights);
    return true;
}

void ReportPanel::SelectReportFrame(int index) {
    if (!m_report) {
        return;
    }
    Choose(std::clamp(index, 0, static_cast<int>(m_report->Frames.size()) - 1), true);
}

// A step past either end stays there: with 12 frames, one step on from index 11 asks for 12 and is
// held at 11.
void ReportPanel::StepReportFrame(int step) {
    if (m_report) {
        SelectReportFrame(m_frameIndex + step);
    }
}

void ReportPanel::OpenReportFrame() {
    const ReportFrame* frame = ChosenFrame();
    if (frame == nullptr || !m_needs.OpenRow) {
        return;
    }
    // The row may have left the list since the report was built; then nothing is opened.
    if (FrameRow* row = RowOf(*frame)) {
        m_needs.OpenRow(row);
    }
}

// Follows a selection made elsewhere in the window. It passes false to Choose so that the
// selection is not sent back to where it came from. A row whose path is not in the report leaves
// the chosen frame as it was.
void ReportPanel::SyncReportFrame(const FrameRow* row) {
    if (!m_report || row == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < m_report->Frames.size(); ++i) {
        if (m_report->Frames[i].Row.Result->Path == row->Result().Path) {
            Choose(static_cast<int>(i), false);
            return;
        }
    }
}

void ReportPanel::OnShareCopyText() {
    if (!m_report) {
        return;
    }
    m_needs.CopyText(ReportText());
    m_needs.Status("Report copied as text.", false);
}

QImage ReportPanel::RenderShareCard() const {
    // The card is handed the ink itself, whereas the colours for the view pass through Shown and
    // its night-vision mapping.
    return m_report ? ShareCard::Render(*m_report, m_ink) : QImage();
}

void ReportPanel::OnShareCopyImage() {
    if (!m_report || !m_needs.CopyImage) {
        return;
    }
    m_lastCopiedCard = RenderShareCard();
    m_needs.CopyImage(m_lastCopiedCard);
    m_needs.Status("Report image copied - paste it into a post or a message.", false);
}

void ReportPanel::SaveShareImage(const QString& file) {
    if (!m_report || file.isEmpty()) {
        return;
    }
    const QUrl url(file);
    // Takes both a file URL, which is turned into a local path, and a plain path, which is used as
    // it stands.
    const std::filesystem::path path = (url.isLocalFile() ? url.toLocalFile() : file).toStdString();
    try {
        PictureExport::Write(RenderShareCard(), path);
        m_needs.Status("Report saved as " + QString::fromStdString(path.filename().string()) + ".", false);
    } catch (const std::exception& error) {
        // A failure in drawing or writing ends here as a status line; the second argument is true
        // for failures and false for the success messages.
        m_needs.Status(QString::fromStdString(SaveFailure::Sentence("the report", path.filename().string(), path, error)),
                       true);
    }
}

// The index must lie within the report's frames, as both callers see to. The new index is stored
// before the row is selected, so if that leads back to SyncReportFrame, it finds the same index
// and emits nothing more.
void ReportPanel::Choose(int index, bool selectRow) {
    if (index != m_frameIndex) {
        m_frameIndex = index;
        emit ReportFrameChanged();
    }
    // Also done when the index did not change, so that picking the shown frame again brings the
    // window's selection back to it.
    if (selectRow && m_needs.SelectRow) {
        if (FrameRow* row = RowOf(m_report->Frames[static_cast<std::size_t>(index)])) {
            m_needs.SelectRow(row);
        }
    }
}

// The one place that checks the index against the report; the frame getters rely on its null. The
// pointer is good only until the next RefreshReport.
const ReportFrame* ReportPanel::ChosenFrame() const {
    if (!m_report || m_frameIndex < 0 || m_frameIndex >= static_cast<int>(m_report->Frames.size())) {
        return nullptr;
    }
    return &m_report->Frames[static_cast<std::size_t>(m_frameIndex)];
}

// Finds the row by path, since the report knows records and not rows. The list is asked for anew
// each time, so no row pointer from an earlier build is handed out.
FrameRow* ReportPanel::RowOf(const ReportFrame& frame) const {
    for (FrameRow* row : m_needs.LightRows()) {
        if (row->Result().Path == frame.Row.Result->Path) {
            return row;
        }
    }
    return nullptr;
}

QString ReportPanel::Target() const { return m_report ? Q(m_report->Target) : QString(); }
QString ReportPanel::NightWithYear() const { return m_report ? Q(m_report->NightWithYear()) : QString(); }
QString ReportPanel::Rig() const { return m_report ? Q(m_report->Rig) : QString(); }
QString ReportPanel::Summary() const { return m_report ? Q(m_report->Summary) : QString(); }
QString ReportPanel::KeptFramesText() const { return m_report ? Q(m_report->KeptFramesText()) : QString(); }
QString ReportPanel::KeptTimeText() const { return m_report ? Q(m_report->KeptTimeText()) : QString(); }
QString ReportPanel::LostTimeText() const { return m_report ? Q(m_report->LostTimeText()) : QString(); }
QString ReportPanel::LostCauseText() const { return m_report ? Q(m_report->LostCauseText()) : QString(); }
QString ReportPanel::MedianFwhmText() const { return m_report ? Q(m_report->MedianFwhmText()) : QString(); }
QString ReportPanel::SamplingText() const { return m_report ? Q(m_report->SamplingText) : QString(); }
QString ReportPanel::AllNights() const { return m_report ? Q(m_report->AllNights) : QString(); }

QStringList ReportPanel::FilterLines() const {
    QStringList lines;
    if (m_report) {
        for (const FilterKept& filter : m_report->Filters) {
            lines.append(Q(filter.Filter + ": " + filter.KeptText() + " " + filter.ShotText()));
        }
    }
    return lines;
}

QStringList ReportPanel::LossLines() const {
    QStringList lines;
    if (m_report) {
        for (const LegendItem& loss : m_report->Losses) {
            lines.append(Q(loss.Text));
        }
    }
    return lines;
}

QString ReportPanel::ReportFramePath() const {
    const ReportFrame* frame = ChosenFrame();
    return frame != nullptr ? Q(frame->Row.Result->Path) : QString();
}

QString ReportPanel::FrameTitle() const {
    const ReportFrame* frame = ChosenFrame();
    return frame != nullptr ? Q(frame->Title()) : QString();
}

QString ReportPanel::FrameBigValue() const {
    const ReportFrame* frame = ChosenFrame();
    return frame != nullptr ? Q(frame->BigValue()) : QString();
}

QString ReportPanel::FrameVerdictText() const {
    const ReportFrame* frame = ChosenFrame();
    return frame != nullptr ? Q(frame->VerdictText()) : QString();
}

QStringList ReportPanel::FrameReasons() const {
    QStringList lines;
    if (const ReportFrame* frame = ChosenFrame()) {
        for (const ReportReason& reason : frame->Reasons()) {
            lines.append(Q(reason.Text));
        }
    }
    return lines;
}

QString ReportPanel::ReportText() const {
    return m_report ? Q(m_report->ToText()) : QString();
}

QString ReportPanel::ShareFileName() const {
    return m_report ? ShareFileName(m_report->Target, m_report->Night) : ShareFileName({}, {});
}

QString ReportPanel::ShareFileName(const std::string& target, const std::string& night) {
    // Trimming removes the joining space when target or night is missing; with both missing the
    // text is empty and the name becomes "night report.png".
    const QString name = FileNameChars((Q(target) + " " + Q(night)).trimmed(), true);
    return (name.isEmpty() ? QStringLiteral("night report") : name) + ".png";
}

QString ReportPanel::KeptShareText() const { return m_report ? Q(m_report->KeptShareText()) : QString(); }
QString ReportPanel::ShotTimeText() const { return m_report ? Q(m_report->ShotTimeText()) : QString(); }
QString ReportPanel::BestFwhmText() const { return m_report ? Q(m_report->BestFwhmText()) : QString(); }
QString ReportPanel::LostColour() const { return m_report ? Shown(m_ink, m_report->LostColour()) : QString(); }

QVariantList ReportPanel::RejectKinds() const { return m_report ? Legends(m_ink, m_report->RejectKinds) : QVariantList(); }
QVariantList ReportPanel::LossItems() const { return m_report ? Legends(m_ink, m_report->Losses) : QVariantList(); }

QVariantList ReportPanel::FilterItems() const {
    QVariantList list;
    if (m_report) {
        for (std::size_t i = 0; i < m_report->Filters.size(); ++i) {
            const FilterKept& filter = m_report->Filters[i];
            // Index is the filter's position in the report's list, cast to int because the variant
            // map has to hold a plain number.
            list.append(QVariantMap{{"Filter", Q(filter.Filter)},
                                    {"KeptText", Q(filter.KeptText())},
                                    {"ShotText", Q(filter.ShotText())},
                                    {"Index", static_cast<int>(i)}});
        }
    }
    return list;
}

QVariantList ReportPanel::FrameMeasurements() const {
    QVariantList list;
    if (const ReportFrame* frame = ChosenFrame()) {
        // The values arrive as finished texts, and the order here is the order in the list the
        // view gets.
        const std::pair<const char*, std::string> cells[] = {
            {"Star size", frame->StarSize()},         {"Stars found", frame->StarsFound()},
            {"Altitude", frame->Altitude()},          {"Star brightness", frame->Brightness()},
            {"Elongation", frame->Elongation()},      {"Halo width", frame->Halo()}};
        for (const auto& [label, value] : cells) {
            list.append(QVariantMap{{"Label", QString::fromUtf8(label)}, {"Value", Q(value)}});
        }
    }
    return list;
}

QVariantList ReportPanel::FrameReasonItems() const {
    QVariantList list;
    if (const ReportFrame* frame = ChosenFrame()) {
        for (const ReportReason& reason : frame->Reasons()) {
            list.append(Legend(m_ink, reason.Text, reason.Colour));
        }
    }
    return list;
}

QString ReportPanel::FrameVerdictColour() const {
    const ReportFrame* frame = ChosenFrame();
    return frame != nullptr ? Shown(m_ink, frame->VerdictColour()) : QString();
}

QString ReportPanel::OpticsCaption() const { return m_optics ? Q(m_optics->Caption()) : QString(); }

QVariantMap ReportPanel::OpticsMap() const {
    return m_optics ? FwhmMapValues(m_optics->Optics.Map) : QVariantMap();
}
QString ReportPanel::OpticsNightsTitle() const { return m_optics ? Q(m_optics->NightsTitle()) : QString(); }

QVariantList ReportPanel::OpticsNotes() const {
    QVariantList list;
    if (m_optics) {
        for (const OpticsNote& note : m_optics->Notes) {
            list.append(
                QVariantMap{{"Title", Q(note.Title)}, {"Text", Q(note.Text)}, {"Colour", Shown(m_ink, note.Colour)}});
        }
    }
    return list;
}

QVariantList ReportPanel::OpticsNights() const {
    QVariantList list;
    // The list is empty both without optics and when the optics report says it has no nights to
    // list.
    if (m_optics && m_optics->HasNights()) {
        for (const OpticsNight& night : m_optics->Nights) {
            list.append(QVariantMap{{"NightText", Q(night.NightText())},
                                    {"Frames", night.Frames},
                                    {"TiltText", Q(night.TiltText())},
                                    {"EdgesText", Q(night.EdgesText())},
                                    {"CornersText", Q(night.CornersText())},
                                    {"TiltColour", Shown(m_ink, night.TiltColour())},
                                    {"EdgesColour", Shown(m_ink, night.EdgesColour())},
                                    {"CornersColour", Shown(m_ink, night.CornersColour())},
                                    {"IsCurrent", night.IsCurrent}});
        }
    }
    return list;
}

} // namespace halvorn::app
