/*
 * Turns the selected frame or the stack on screen into a filtered list of header lines. Changes of
 * frame, stack or open state lead to RefreshHeader, which clears the lines, keeps them or submits
 * a read whose result replaces them. ApplyHeaderFilter derives the shown lines from the full ones,
 * so it has to run after each change to m_headerLines.
 */
#include "viewmodels/header/HeaderPanel.h"

#include "decoders/PictureFiles.h"
#include "pictures/FitsReader.h"
#include "viewmodels/common/PropertyRule.h"

#include <filesystem>
#include <system_error>

namespace halvorn::app {
namespace {

constexpr const char* CannotRead = "Could not read the header: ";

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

HeaderPanel::HeaderPanel(AsyncRunner& runner, QObject* parent)
    : QObject(parent), m_commands(*this), m_headerRead(runner) {}

void HeaderPanel::ShowFrame(std::optional<Frame> frame) {
    m_frame = std::move(frame);
    RefreshHeader();
}

void HeaderPanel::ShowStack(std::optional<Frame> stack) {
    const auto same = [](const Frame& a, const Frame& b) { return a.Path == b.Path && a.Title == b.Title; };
    // The first test establishes that both are set or both empty, so m_stack can be dereferenced
    // once stack holds a value.
    if (stack.has_value() == m_stack.has_value() && (!stack || same(*stack, *m_stack))) {
        return;
    }
    m_stack = std::move(stack);
    RefreshHeader();
}

std::optional<HeaderPanel::Frame> HeaderPanel::Source() const {
    if (m_frame) {
        // A selected frame always supplies the path; a stack on screen only lengthens the title.
        return Frame{m_frame->Path, m_stack ? m_frame->Title + QString::fromLatin1(StackOnScreen) : m_frame->Title};
    }
    std::error_code error;
    // The overload with an error code returns false instead of throwing, so a stack file that is
    // gone or out of reach counts as no source.
    if (m_stack && !m_stack->Path.empty() && std::filesystem::is_regular_file(m_stack->Path, error)) {
        return m_stack;
    }
    return std::nullopt;
}

void HeaderPanel::SetHeaderOpen(bool open) {
    if (!Assign(m_headerOpen, open)) {
        return;
    }
    emit HeaderChanged();
    // On closing, this returns at its first test: lines and path stay, and reopening on a file
    // already read needs no new read.
    RefreshHeader();
}

Command* HeaderPanel::ToggleHeaderCommand() {
    return m_commands.Get("ToggleHeader", [this](const QVariant&) { ToggleHeader(); });
}

void HeaderPanel::SetHeaderFilter(const QString& filter) {
    if (Assign(m_headerFilter, filter)) {
        ApplyHeaderFilter();
    }
}

void HeaderPanel::RefreshHeader() {
    if (!m_headerOpen) {
        return;
    }
    const std::optional<Frame> source = Source();
    if (!source) {
        // Cancelled before clearing, so that a late result does not refill the emptied panel.
        m_headerRead.Cancel();
        m_headerLines.clear();
        m_headerPath.reset();
        m_headerTitle.clear();
        ApplyHeaderFilter();
        return;
    }
    const std::string path = source->Path;
    m_headerTitle = source->Title;
    // The title was set just above, so a stack appearing over the same frame changes the title
    // without a read. A file that gave no cards is read again.
    if (m_headerPath == path && !m_headerLines.empty()) {
        m_headerRead.Cancel(); // a read of another frame still running no longer counts
        emit HeaderChanged();
        return;
    }
    // Announces the new title at once; the previous file's lines stay until the read delivers.
    emit HeaderChanged();
    ++m_headerReadsStarted;
    // The path is captured by value because m_frame or m_stack may change while the read runs, and
    // the result must be recorded under the file it came from.
    m_headerRead.Submit(
        [path](std::stop_token) { return FitsReader::ReadCards(path, PictureFiles::Decoder()); },
        [this, path](Outcome<std::vector<HeaderCard>> cards) {
            m_headerLines.clear();
            if (cards.HasValue()) {
                for (const auto& card : cards.Value()) {
                    m_headerLines.push_back({FromStd(card.Keyword), FromStd(card.Value), FromStd(card.Comment)});
                }
                m_headerPath = path;
            } else {
                const QString reason = cards.IsFailed() ? FromStd(cards.Error()) : "cancelled";
                // The failure becomes a line with only a comment, so it appears in the list and
                // HasHeader is true.
                m_headerLines.push_back({{}, {}, CannotRead + reason});
                m_headerPath.reset(); // read again next time
            }
            ApplyHeaderFilter();
        });
}

void HeaderPanel::ApplyHeaderFilter() {
    // Blanks around the filter are ignored: " gain " finds GAIN, and blanks alone show every line.
    const QString filter = m_headerFilter.trimmed();
    m_headerShown.clear();
    for (const auto& line : m_headerLines) {
        if (filter.isEmpty() || line.Keyword.contains(filter, Qt::CaseInsensitive) ||
            line.Value.contains(filter, Qt::CaseInsensitive) || line.Comment.contains(filter, Qt::CaseInsensitive)) {
            m_headerShown.push_back(line);
        }
    }
    emit HeaderChanged();
}

QVariantList HeaderPanel::HeaderShownValues() const {
    QVariantList values;
    for (const auto& line : m_headerShown) {
        values.push_back(QVariantMap{
            {"Keyword", line.Keyword}, {"Value", line.Value}, {"Comment", line.Comment}, {"Text", line.Text()}});
    }
    return values;
}

QString HeaderPanel::HeaderCountText() const {
    // Trimmed as in ApplyHeaderFilter, so a filter of blanks gives "120 cards", not "120 of 120
    // cards".
    if (!m_headerFilter.trimmed().isEmpty()) {
        return QString::number(m_headerShown.size()) + " of " + QString::number(m_headerLines.size()) + " cards";
    }
    return QString::number(m_headerLines.size()) + " cards";
}

QString HeaderPanel::HeaderText() const {
    QString text;
    for (const auto& line : m_headerShown) {
        text += line.Text() + "\r\n";
    }
    return text;
}

} // namespace halvorn::app
