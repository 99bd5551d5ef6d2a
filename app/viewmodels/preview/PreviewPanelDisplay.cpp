/*
 * Feeds the display panel: histogram counts as lists of QVariant, the resting values of the
 * stretch settings, and the commands for the panel, the stretch and the reference. Without a
 * histogram the lists come back empty rather than failing. Three of the commands carry a second
 * function that says whether they can run at the moment, read from the same state their action
 * changes or needs.
 */
#include "viewmodels/preview/PreviewPanel.h"

#include "viewmodels/common/PropertyRule.h"

namespace halvorn::app {
namespace {

template <typename Bins> QVariantList ListOf(const Bins& bins) {
    QVariantList values;
    values.reserve(static_cast<qsizetype>(bins.size()));
    for (const int count : bins) {
        values.push_back(count);
    }
    return values;
}

} // namespace

QVariantList PreviewPanel::HistogramRaw() const {
    return m_histogram ? ListOf(m_histogram->Linear) : QVariantList();
}

QVariantList PreviewPanel::HistogramStretched() const {
    return m_histogram ? ListOf(m_histogram->Stretched) : QVariantList();
}

QVariantList PreviewPanel::HistogramChannels() const {
    QVariantList channels;
    if (m_histogram && m_histogram->Channels) {
        for (const auto& channel : *m_histogram->Channels) {
            // push_back keeps each channel as a nested list; QList's append would join the counts
            // of all channels into one flat list.
            channels.push_back(ListOf(channel));
        }
    }
    return channels;
}

std::optional<double> PreviewPanel::DefaultOf(const QString& name) const {
    if (name == "StretchStrength") {
        return StretchSetting::AutoStrength;
    }
    if (name == "StretchBlack") {
        return StretchSetting::AutoBlack;
    }
    if (name == "StretchWhite") {
        return 1.0;
    }
    // A name without a default gives no value, which a caller can tell from a default of 0.
    return std::nullopt;
}

void PreviewPanel::SetDisplayPanelOpen(bool open) {
    // The signal goes out only when Assign reports a change, so setting the same state twice is
    // silent.
    if (Assign(m_displayPanelOpen, open)) {
        emit DisplayPanelOpenChanged();
    }
}

Command* PreviewPanel::ToggleDisplayPanelCommand() {
    return m_commands.Get("ToggleDisplayPanel", [this](const QVariant&) { SetDisplayPanelOpen(!m_displayPanelOpen); });
}

Command* PreviewPanel::ResetStretchCommand() {
    return m_commands.Get(
        "ResetStretch", [this](const QVariant&) { ResetStretch(); }, [this] { return !StretchIsAuto(); });
}

Command* PreviewPanel::SetReferenceCommand() {
    return m_commands.Get(
        "SetReference", [this](const QVariant&) { SetReference(); }, [this] { return Selected() != nullptr; });
}

Command* PreviewPanel::ClearReferenceCommand() {
    return m_commands.Get(
        "ClearReference", [this](const QVariant&) { ClearReference(); }, [this] { return HasReference(); });
}

} // namespace halvorn::app
