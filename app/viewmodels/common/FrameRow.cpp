/*
 * Turns one frame's measured record into the texts, colours and tips a view shows, and keeps the
 * row's pictures. The constructor derives the names once; most other texts are worked out from
 * m_result when they are read. After the record changes, Refresh compares a signature of it with
 * the last one and emits signals when they differ. Pictures are fetched on demand: reading a
 * missing one asks the image source, which answers through SetImages and may later take pictures
 * back with the release methods. VerdictLook picks the one state from which the verdict's text,
 * mark, tip and colours follow.
 */
#include "viewmodels/common/FrameRow.h"

#include "catalog/BatchTargetGuess.h"
#include "common/InvariantNumber.h"
#include "grading/SessionRules.h"
#include "measure/Elongation.h"
#include "viewmodels/common/FrameImageSource.h"
#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/common/ReasonTags.h"
#include "viewmodels/common/SmearNote.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <bit>
#include <cmath>

namespace halvorn::app {
namespace {

constexpr const char* None = "-";

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QString Trimmed(const std::optional<std::string>& text) {
    return text ? Q(*text).trimmed() : QString();
}

QString Joined(const std::vector<std::string>& parts, const QString& separator) {
    QStringList list;
    for (const auto& part : parts) {
        list.push_back(Q(part));
    }
    return list.join(separator);
}

// Numbers shown to the user: the user's locale, without group separators unless asked for.
QString Fixed(double value, int decimals) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

// "0.##": up to two decimals, trailing zeros dropped.
QString UpToTwoDecimals(double value) {
    QString text = Fixed(value, 2);
    const QChar point = QLocale().decimalPoint().front();
    if (text.contains(point)) {
        while (text.endsWith('0')) {
            text.chop(1);
        }
        if (text.endsWith(point)) {
            text.chop(1);
        }
    }
    return text;
}

QString Grouped(long long value) {
    return QLocale().toString(value);
}

std::optional<double> ParseNumber(const std::optional<std::string>& text) {
    return text ? ParseInvariantDouble(*text) : std::nullopt;
}

std::optional<QDateTime> ParseTime(const QString& text) {
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) {
        time = QDateTime::fromString(text, Qt::ISODate);
    }
    if (!time.isValid()) {
        return std::nullopt;
    }
    // A time without a zone is universal time; one with a zone or an offset is brought to it.
    if (time.timeSpec() == Qt::LocalTime) {
        time.setTimeSpec(Qt::UTC);
        return time;
    }
    // 22:15:30 with an offset of +02:00 becomes 20:15:30, while the same time without an offset
    // keeps its digits above.
    return time.toUTC();
}

// The unit is added to a value only, so a missing one shows "-" and not "-°".
QString OptionalFixed(const std::optional<double>& value, int decimals, const QString& unit = {}) {
    return value ? Fixed(*value, decimals) + unit : QString(None);
}

// FNV-1a over the bytes of each input, so equal inputs give equal signatures in every run.
class Hash {
public:
    void Add(std::string_view bytes) {
        for (const unsigned char c : bytes) {
            m_value = (m_value ^ c) * Prime;
        }
        // The length follows the bytes, so "ab" then "c" hashes differently from "a" then "bc".
        Add(bytes.size());
    }
    void Add(std::uint64_t value) {
        // Bytes are taken from the lowest up by shifting, which gives the same result whatever the
        // machine's byte order.
        for (int i = 0; i < 8; ++i) {
            m_value = (m_value ^ ((value >> (8 * i)) & 0xFF)) * Prime;
        }
    }
    // The bit pattern is hashed, not the number as shown: a change too small to see in a cell
    // still gives another signature, and a NaN with the same bits stays equal to itself.
    void Add(double value) { Add(std::bit_cast<std::uint64_t>(value)); }
    void Add(const std::optional<double>& value) {
        // The presence flag keeps a missing value apart from one that is present and zero.
        Add(static_cast<std::uint64_t>(value.has_value()));
        if (value) {
            Add(*value);
        }
    }
    void Add(const std::optional<std::string>& value) {
        Add(static_cast<std::uint64_t>(value.has_value()));
        if (value) {
            Add(std::string_view(*value));
        }
    }
    std::uint64_t Value() const { return m_value; }

private:
    static constexpr std::uint64_t Prime = 1099511628211ULL;
    std::uint64_t m_value = 14695981039346656037ULL;
};

// Indexed by the numeric value of Look, so the order must follow that enum; a new state needs an
// entry here and in the marks of VerdictMark.
constexpr const char* VerdictTextsByLook[] = {"ERROR", "-", "REJECTED", "GOOD", "UNKNOWN"};
constexpr const char* ManualSign = " ✎";

} // namespace

QString FrameRow::ListPieces::ToString() const {
    return "ListPieces { Stem = " + Stem + ", Num = " + Num + ", Time = " + Time + ", Filter = " + Filter +
           ", Exp = " + Exp + " }";
}

// m_name is built from m_result because the parameter has been moved from by then, so m_result
// must stay declared before m_name in the class.
FrameRow::FrameRow(std::shared_ptr<FrameResult> result, const FrameRowLook& look, QObject* parent)
    : QObject(parent), m_result(std::move(result)), m_look(look), m_name(QFileInfo(Q(m_result->Path)).fileName()) {
    BuildShortName();
    BatchTargetGuess::NameFrame(*m_result);
    // Read after NameFrame has had the record, so the row starts with whatever target name that
    // call leaves there.
    m_targetName = Q(m_result->Object.value_or(""));
    m_reasons = Joined(m_result->Reasons, "; ");
    m_warnings = Joined(m_result->Warnings, "; ");
}


void FrameRow::BuildShortName() {
    const int dot = static_cast<int>(m_name.lastIndexOf('.'));
    // A dot at the very start does not count as an extension, so ".fits" keeps its whole name as
    // the stem.
    m_pieces.Stem = dot > 0 ? m_name.left(dot) : m_name;
    // The last part of the stem after '_', '-' or ' ' (the whole stem when it has none).
    qsizetype cut = m_pieces.Stem.size();
    while (cut > 0 && m_pieces.Stem[cut - 1] != '_' && m_pieces.Stem[cut - 1] != '-' && m_pieces.Stem[cut - 1] != ' ') {
        --cut;
    }
    const QString last = m_pieces.Stem.mid(cut);
    constexpr int LongestNumber = 6;
    // One to six plain digits make a frame number, leading zeros kept; a longer run such as
    // "12345678" is not taken for one.
    bool digits = !last.isEmpty() && last.size() <= LongestNumber;
    for (const QChar c : last) {
        digits = digits && c >= '0' && c <= '9';
    }
    m_pieces.Num = digits ? last : QString();

    m_nameTip = FullPath();
    QString taken;
    bool local = false;
    if (const auto dateLoc = m_result->Header.find("DATE-LOC"); dateLoc != m_result->Header.end()) {
        taken = Q(dateLoc->second).trimmed();
        // A header text may still carry its quotes. They are removed at either end, and the inside
        // is trimmed again, so a quoted blank counts as no local time.
        if (taken.startsWith('\'') || taken.endsWith('\'')) {
            if (taken.startsWith('\'')) {
                taken.remove(0, 1);
            }
            if (taken.endsWith('\'')) {
                taken.chop(1);
            }
            taken = taken.trimmed();
        }
        local = !taken.isEmpty();
    }
    // DATE-OBS is the fallback for a local time that is absent or blank, not for one that is
    // filled in but does not parse.
    if (!local) {
        taken = Q(m_result->DateObs.value_or(""));
    }
    if (const auto time = ParseTime(taken.trimmed())) {
        // Without a frame number the time has to tell neighbouring frames apart, so it gets
        // seconds: "#0012 · 22:15 · Ha · 300s" against "22:15:30 · Ha · 300s".
        m_pieces.Time = time->toString(m_pieces.Num.isEmpty() ? "HH:mm:ss" : "HH:mm");
        m_nameTip += "\nTaken " + time->toString("yyyy-MM-dd HH:mm:ss") + (local ? " local time" : " UTC");
    }
    if (const auto exposure = ParseNumber(m_result->ExpTime); exposure && *exposure > 0) {
        m_pieces.Exp = UpToTwoDecimals(*exposure) + "s";
    }
    m_pieces.Filter = Trimmed(m_result->Filter);
    QStringList filterAndExposure;
    for (const auto& piece : {m_pieces.Filter, m_pieces.Exp}) {
        if (!piece.isEmpty()) {
            filterAndExposure.push_back(piece);
        }
    }
    if (!filterAndExposure.isEmpty()) {
        m_nameTip += "\n" + filterAndExposure.join(" · ");
    }
    // With neither number nor time, a filter and exposure alone would not identify the frame, so
    // the stem is shown instead.
    if (m_pieces.Num.isEmpty() && m_pieces.Time.isEmpty()) {
        m_shortName = m_pieces.Stem;
        return;
    }
    QStringList shown;
    for (const auto& piece :
         {m_pieces.Num.isEmpty() ? QString() : "#" + m_pieces.Num, m_pieces.Time, m_pieces.Filter, m_pieces.Exp}) {
        if (!piece.isEmpty()) {
            shown.push_back(piece);
        }
    }
    m_shortName = shown.join(" · ");
}

// Built from the same pieces as the short name, but filter and exposure appear only when the
// shared look asks for them: "#0012 · 22:15 · Ha" with the filter shown and the exposure not. It
// is put together at each call, so a change of the look takes effect on the next read.
QString FrameRow::ListLabel() const {
    if (m_pieces.Num.isEmpty() && m_pieces.Time.isEmpty()) {
        return m_pieces.Stem;
    }
    QString label = m_pieces.Num.isEmpty() ? QString() : "#" + m_pieces.Num;
    const auto append = [&](const QString& piece) {
        if (!piece.isEmpty()) {
            label += (label.isEmpty() ? "" : " · ") + piece;
        }
    };
    append(m_pieces.Time);
    if (m_look.ShowsFilter()) {
        append(m_pieces.Filter);
    }
    if (m_look.ShowsExposure()) {
        append(m_pieces.Exp);
    }
    return label;
}

QString FrameRow::Percent(double share) {
    const double whole = std::nearbyint(share * 100);
    return QString::number(whole > 0 ? static_cast<long long>(whole) : 0) + "%";
}

// Both filters must pass, and an empty one lets every row through. The verdict is compared whole
// with the record's own word, the text as a part of the file name in any case.
bool FrameRow::Matches(const QString& text, const QString& verdict) const {
    if (!verdict.isEmpty() && verdict != Q(m_result->Verdict)) {
        return false;
    }
    return text.isEmpty() || m_name.contains(text, Qt::CaseInsensitive);
}

// The row's target name goes into the key, so SetTargetName can move a frame to another session; a
// key taken earlier does not follow.
std::string FrameRow::SessionKey() const {
    return SessionRules::SessionKey(*m_result, m_targetName.toStdString());
}

void FrameRow::SetTargetName(const QString& name) {
    if (Assign(m_targetName, name)) {
        emit TargetNameChanged();
    }
}

void FrameRow::SetIsSelected(bool selected) {
    if (Assign(m_selected, selected)) {
        emit IsSelectedChanged();
    }
}

// Anything a cell or tip reads and that can change after construction belongs here, since Refresh
// stays silent about a change the signature misses.
std::uint64_t FrameRow::Signature() const {
    const auto& r = *m_result;
    Hash hash;
    hash.Add(std::string_view(r.Verdict));
    hash.Add(r.Error);
    hash.Add(static_cast<std::uint64_t>(r.Reasons.size()));
    // The reasons themselves rather than the row's joined text, which Refresh updates after taking the
    // signature: hashing that text would make the next Refresh of an unchanged frame announce again.
    for (const auto& reason : r.Reasons) {
        hash.Add(std::string_view(reason));
    }
    hash.Add(r.CoherentEllip);
    hash.Add(r.TrailAngle);
    hash.Add(r.MedianFwhm);
    hash.Add(static_cast<std::uint64_t>(r.NStars));
    hash.Add(r.CloudGlow);
    hash.Add(r.Altitude);
    hash.Add(r.Airmass);
    hash.Add(r.SkyBrightness());
    hash.Add(r.FwhmRatio);
    hash.Add(r.StarRatio);
    hash.Add(static_cast<std::uint64_t>(r.SessionSize));
    hash.Add(r.CnnBadFraction);
    hash.Add(r.CnnMeanBadProb);
    hash.Add(static_cast<std::uint64_t>(r.CnnPatches));
    hash.Add(r.CnnModel);
    hash.Add(r.TransparencyLoss);
    hash.Add(static_cast<std::uint64_t>(r.Warnings.size()));
    for (const auto& warning : r.Warnings) {
        hash.Add(std::string_view(warning));
    }
    // The manual mark is no part of the record, yet it changes the verdict's text and tip, so it
    // is hashed too.
    hash.Add(static_cast<std::uint64_t>(m_manual));
    return hash.Value();
}

void FrameRow::Refresh() {
    const std::uint64_t signature = Signature();
    if (signature == m_signature) {
        return;
    }
    // Stored before the signals go out, so a Refresh called again from one of their slots finds
    // nothing new and returns.
    m_signature = signature;
    if (Assign(m_reasons, m_result->Error ? Q(*m_result->Error) : Joined(m_result->Reasons, "; "))) {
        emit ReasonsChanged();
    }
    if (Assign(m_warnings, Joined(m_result->Warnings, "; "))) {
        emit WarningsChanged();
    }
    // Sent for every changed signature, even when the joined reasons and warnings stayed the same,
    // because the other cells are computed from the record when read.
    emit Refreshed();
    emit ProfileTipChanged();
}

void FrameRow::RequestImages() {
    if (m_imagesRequested || m_result->Error || m_look.Images == nullptr) {
        return;
    }
    // Set before the call: a source that answered at once through SetImages would clear the flag,
    // and setting it afterwards would block later requests.
    m_imagesRequested = true;
    m_look.Images->Request(*this);
}

// All four members are in their new state before the first signal, so a slot that reads the
// pictures at once sees the finished answer and not a request still open.
void FrameRow::SetImages(QImage thumbnail, QImage profile, bool delivered) {
    m_thumbnail = std::move(thumbnail);
    m_profile = std::move(profile);
    m_delivered = delivered;
    m_imagesRequested = false;
    emit ThumbnailChanged();
    NotifyProfile();
}

void FrameRow::ReleaseThumbnail() {
    if (m_thumbnail.isNull()) {
        return;
    }
    m_thumbnail = QImage();
    // Without a profile either, the next read asks the loader again.
    if (m_profile.isNull()) {
        m_delivered = false;
    }
    emit ThumbnailChanged();
}

// Clearing m_delivered makes the next read of the profile ask the source again; without that, the
// missing picture would pass for a frame that has none.
void FrameRow::ReleaseProfile() {
    m_profile = QImage();
    m_delivered = false;
    NotifyProfile();
}

void FrameRow::NotifyProfile() {
    emit ProfileChanged();
    emit ProfileTipChanged();
}

QImage FrameRow::Thumbnail() {
    if (m_thumbnail.isNull()) {
        RequestImages();
    }
    return m_thumbnail;
}

bool FrameRow::ThumbnailPending() const {
    return m_thumbnail.isNull() && !m_result->Error && m_look.Images != nullptr && (m_imagesRequested || !m_delivered);
}

// m_delivered separates "not drawn yet" from "drawn, but no profile came of it"; the second is a
// valid answer and is not asked for again.
QImage FrameRow::Profile() {
    if (m_profile.isNull() && !m_delivered) {
        RequestImages();
    }
    return m_profile;
}

// A frame with no counted stars is never pending, since no profile can be expected for it, and its
// tip then says there are too few stars.
bool FrameRow::ProfilePending() const {
    return m_profile.isNull() && !m_delivered && !m_result->Error && m_result->NStars > 0;
}

QString FrameRow::ProfileTip() const {
    if (m_result->Error) {
        return Q(*m_result->Error);
    }
    if (m_profile.isNull()) {
        return ProfilePending() ? "Star profile renders when the frame is shown."
                                : "No star profile - too few usable stars in this frame.";
    }
    const double percent = Elongation::Percent(m_result->CoherentEllip);
    constexpr double RoundBelowPercent = 5;
    const QString stars = "Mean of " + QString::number(m_result->NShapeStars) + " stars - ";
    // Below 5 percent the shape is called round and no angle is given. Otherwise the text reads
    // like "Mean of 120 stars - 18% longer than wide at 45°."
    const QString shape = percent < RoundBelowPercent
                              ? QString("round.")
                              : Fixed(percent, 0) + "% longer than wide at " + Fixed(m_result->TrailAngle, 0) + "°.";
    return stars + shape + SmearNote(*m_result);
}

QString FrameRow::FullPath() const {
    return Q(m_result->Path);
}

QString FrameRow::Object() const {
    return m_result->Object ? Q(*m_result->Object) : QString(None);
}

QString FrameRow::Filter() const {
    return m_result->Filter ? Q(*m_result->Filter) : QString(None);
}

QString FrameRow::FilterText() const {
    return Trimmed(m_result->Filter);
}

QBrush FrameRow::FilterBrush() const {
    return m_look.Filters().Brush(Q(m_result->Filter.value_or("")));
}

bool FrameRow::HasFilterColour() const {
    return m_look.Filters().Has(Q(m_result->Filter.value_or("")));
}

// "300.0" shows as "300 s". A text that is no number is shown as it stands, so an odd header value
// stays visible.
QString FrameRow::ExposureText() const {
    if (!m_result->ExpTime || m_result->ExpTime->empty()) {
        return None;
    }
    const auto seconds = ParseNumber(m_result->ExpTime);
    return seconds ? UpToTwoDecimals(*seconds) + " s" : Q(*m_result->ExpTime);
}

QString FrameRow::Camera() const {
    const QString camera = Trimmed(m_result->Instrument);
    return camera.isEmpty() ? QString(None) : camera;
}

QString FrameRow::Captured() const {
    const QString captured = Trimmed(m_result->DateObs);
    return captured.isEmpty() ? QString(None) : captured;
}

std::optional<QDateTime> FrameRow::CaptureTime() const {
    // The member is an optional inside an optional: the outer one says the parsing was done, the
    // inner one whether it gave a time. A frame without a readable time is thus parsed once and
    // not at every call, and a later change of DateObs is not picked up.
    if (!m_captureTime) {
        m_captureTime = m_result->DateObs ? ParseTime(Q(*m_result->DateObs).trimmed()) : std::nullopt;
    }
    return *m_captureTime;
}

QString FrameRow::Dimensions() const {
    if (m_result->Width <= 0) {
        return None;
    }
    // The stored size is that of the binned image, so it is multiplied back: 3000 by 2000 at bin 2
    // shows 6000 × 4000. A bin of zero or less counts as 1, and the long long keeps the product
    // from overflowing an int.
    const long long bin = m_result->AnalysisBin <= 0 ? 1 : m_result->AnalysisBin;
    return QString::number(m_result->Width * bin) + " × " + QString::number(m_result->Height * bin) + " px";
}

QString FrameRow::TileStats() const {
    // Written as "not greater than zero" so that NaN is turned away too. The tile gets an empty
    // text here, not the "-" of the list cells.
    if (!m_result->Measured || m_result->Error || !(m_result->StarFwhm() > 0)) {
        return {};
    }
    return "FWHM " + Fixed(m_result->StarFwhm(), 2) + " px · " + Grouped(m_result->NStars) + " stars";
}

QString FrameRow::FwhmArcsec() const {
    return OptionalFixed(m_result->FwhmArcsec(), 1, "″");
}

// Angular size is preferred, and pixels are the fallback when the record gives no size in
// arcseconds. The check for zero stars comes first, so a measured frame without stars shows "-"
// whatever size it carries.
QString FrameRow::FwhmCell() const {
    if (m_result->Measured && m_result->NStars == 0) {
        return None;
    }
    if (m_result->FwhmArcsec()) {
        return FwhmArcsec();
    }
    return m_result->StarFwhm() > 0 ? Fixed(Fwhm(), 2) + " px" : QString(None);
}

QString FrameRow::SnrCell() const {
    if (m_result->Error || !(m_result->StarSnr() > 0)) {
        return None;
    }
    return QString::number(m_result->StarSnr(), 'f', 1);
}

// The order decides: an error wins over everything, and an unmeasured light frame is reported as
// such before its verdict is looked at. An unmeasured frame of another kind goes on to the
// verdict, and any word but "bad" and "good" ends as Other.
FrameRow::Look FrameRow::VerdictLook() const {
    if (m_result->Error) {
        return Look::Failed;
    }
    if (!m_result->Measured && m_result->IsLightFrame()) {
        return Look::Unmeasured;
    }
    if (m_result->Verdict == "bad") {
        return Look::Bad;
    }
    return m_result->Verdict == "good" ? Look::Good : Look::Other;
}

QString FrameRow::VerdictText() const {
    return QString(VerdictTextsByLook[static_cast<int>(VerdictLook())]) + (m_manual ? ManualSign : "");
}

// Lists each text VerdictText can return, with and without the manual sign, from the same table
// and sign, so the two cannot drift apart.
QStringList FrameRow::VerdictTexts() {
    QStringList texts;
    for (const char* text : VerdictTextsByLook) {
        texts << QString(text) << QString(text) + ManualSign;
    }
    return texts;
}

QString FrameRow::VerdictMark() const {
    static const char* const marks[] = {"!", "?", "✕", "●", "?"};
    return marks[static_cast<int>(VerdictLook())];
}

QString FrameRow::VerdictTip() const {
    const Look look = VerdictLook();
    QString tip;
    switch (look) {
    case Look::Failed:
        // VerdictLook gives Failed only when Error holds a value, which is why it is read here
        // without a test.
        tip = "Could not be read: " + Q(*m_result->Error);
        break;
    case Look::Unmeasured:
        tip = "Not measured (Metrics off)";
        break;
    case Look::Bad:
        tip = "Rejected";
        break;
    case Look::Good:
        tip = "Good";
        break;
    case Look::Other:
        tip = "Unknown";
        break;
    }
    if (m_manual) {
        tip += " - set by you";
    }
    // A failed frame's tip already carries the error, so reasons are added to the other states:
    // "Rejected - set by you: few stars".
    if (look != Look::Failed && !m_result->Reasons.empty()) {
        tip += ": " + Joined(m_result->Reasons, "; ");
    }
    return tip;
}

QBrush FrameRow::VerdictForeground() const {
    switch (VerdictLook()) {
    case Look::Failed:
    case Look::Bad:
        return m_look.Red();
    case Look::Good:
        return m_look.Green();
    // Unmeasured and Other share this colour; the two soft and tint methods below split the states
    // in the same way.
    default:
        return m_look.Amber();
    }
}

QBrush FrameRow::VerdictBackground() const {
    switch (VerdictLook()) {
    case Look::Failed:
    case Look::Bad:
        return m_look.RedSoft();
    case Look::Good:
        return m_look.GreenSoft();
    default:
        return m_look.AmberSoft();
    }
}

QBrush FrameRow::RowTint() const {
    switch (VerdictLook()) {
    case Look::Failed:
    case Look::Bad:
        return m_look.RedTint();
    case Look::Good:
        return m_look.GreenTint();
    default:
        // Undecided rows get no tint, so a coloured row always has a verdict or an error behind
        // it.
        return m_look.Transparent();
    }
}

QString FrameRow::ReasonTagText() const {
    return Q(ReasonTags::Join(m_result->Reasons));
}

QString FrameRow::WarningTagText() const {
    return Q(ReasonTags::Join(m_result->Warnings));
}

QString FrameRow::ReasonsBrief() const {
    // An error with an empty text would leave the cell blank, so the reason tags are shown in that
    // case.
    if (m_result->Error && !m_result->Error->empty()) {
        return Q(*m_result->Error);
    }
    return ReasonTagText();
}

QVariant FrameRow::ReasonsTip() const {
    if (m_result->Reasons.empty() && m_result->Warnings.empty()) {
        return {};
    }
    // Reasons come first, with their history notes, and warnings follow marked "note: ", so the
    // lines that decided the verdict stand apart from the rest.
    QStringList lines = ReasonLines();
    for (const auto& warning : m_result->Warnings) {
        lines.push_back("note: " + Q(warning));
    }
    return lines.join('\n');
}

QStringList FrameRow::ReasonLines() const {
    QStringList lines;
    for (const auto& reason : m_result->Reasons) {
        lines.push_back(Q(reason));
        // The rig's best comes from its stored frames of every night, so a night of another target scanned later
        // can turn this verdict: the line says so where the verdict is read.
        if (reason.starts_with(RigSoftReason)) {
            // The note goes directly under the reason it explains, so the lines can outnumber the
            // reasons.
            lines.push_back(QString::fromUtf8(RigHistoryNote));
        }
    }
    return lines;
}

QVariant FrameRow::ReasonsFullTip() const {
    return m_result->Reasons.empty() ? QVariant() : QVariant(ReasonLines().join('\n'));
}

QVariant FrameRow::WarningsTip() const {
    return m_result->Warnings.empty() ? QVariant() : QVariant(Joined(m_result->Warnings, "\n"));
}

QString FrameRow::TrailPercent() const {
    // Without stars there is no shape to measure: an ellipticity of 0 would read as perfectly round.
    if (!m_result->Measured || m_result->NStars == 0) {
        return None;
    }
    const QString percent = Fixed(Elongation::Percent(m_result->CoherentEllip), 0) + "%";
    // A trailed frame kept because its stars are no softer than the session's was judged by its long axis, not by
    // this number: the cell says it was kept, as its tag does, so it never reads as a rejected frame's.
    const bool keptTrailed = std::ranges::any_of(m_result->Warnings, [](const std::string& warning) {
        // Both tests lean on the wording of the warning: changing its start or the " - kept, "
        // part where it is written would silently lose the mark here.
        return warning.starts_with("trailed stars (") && warning.find(" - kept, ") != std::string::npos;
    });
    return keptTrailed ? percent + ", kept" : percent;
}

QString FrameRow::TrailAngle() const {
    return Fixed(m_result->TrailAngle, 0) + "°";
}

// Rounds to hundredths: 3.14159 becomes 314 and then 3.14. From 1e16 on, a double can no longer
// hold a fraction, so the value is returned untouched; NaN passes through the rounding as NaN.
double FrameRow::Fwhm() const {
    const double fwhm = m_result->StarFwhm();
    constexpr double TooLargeToRound = 1e16;
    return std::abs(fwhm) >= TooLargeToRound ? fwhm : std::nearbyint(fwhm * 100) / 100;
}

QString FrameRow::StarsCell() const {
    // A frame scanned by its header alone has no stars counted, not none found: "-" as its Trail and FWHM show.
    return m_result->Error || !m_result->Measured ? QString(None) : QString::number(m_result->NStars);
}

QString FrameRow::CloudGlow() const {
    return m_result->CloudGlow ? Percent(*m_result->CloudGlow) : QString(None);
}

QBrush FrameRow::GlowForeground() const {
    if (!m_result->CloudGlow) {
        return m_look.Text();
    }
    const auto& warnings = m_result->Warnings;
    // The warning outranks the number: a frame warned about cloud glow is red even when its share
    // is below the amber limit.
    if (std::any_of(warnings.begin(), warnings.end(),
                    [](const std::string& w) { return w.starts_with("cloud glow"); })) {
        return m_look.Red();
    }
    constexpr double Noticeable = 0.1;
    // The limit itself counts as noticeable, so 0.1 is amber and 0.09 green.
    return *m_result->CloudGlow >= Noticeable ? m_look.Amber() : m_look.Green();
}

// The measured dimming of the stars comes first; the share of missing stars stands in when there
// is none. A star ratio of 0.7 gives a loss of 0.3, while 1.2 gives -0.2 and is clamped to 0, so
// more stars than usual never read as a negative loss.
std::optional<double> FrameRow::CloudLoss() const {
    std::optional<double> loss = m_result->TransparencyLoss;
    if (!loss && m_result->StarRatio) {
        loss = 1 - *m_result->StarRatio;
    }
    if (loss) {
        loss = std::clamp(*loss, 0.0, 1.0);
    }
    return loss;
}

QString FrameRow::Cloud() const {
    const auto loss = CloudLoss();
    return loss ? Percent(*loss) : QString(None);
}

// Tests the two sources in the same order as CloudLoss; keep them in step, or the tip would
// explain another number than the cell shows.
QString FrameRow::CloudTip() const {
    if (m_result->TransparencyLoss) {
        return "Stars dimmer than in the session's clear frames";
    }
    if (m_result->StarRatio) {
        return "No stars could be matched: the share of the session's usual stars missing";
    }
    return "Not measured";
}

QBrush FrameRow::CloudForeground() const {
    const auto loss = CloudLoss();
    if (!loss) {
        return m_look.Text();
    }
    const auto& reasons = m_result->Reasons;
    const bool cloudy = std::any_of(reasons.begin(), reasons.end(), [](const std::string& reason) {
        // Red follows the wording of the reasons, not the size of the loss. Few stars alone is not
        // enough, as that reason must also name clouds/haze; the dimming reason counts by itself.
        return (reason.starts_with("few stars") && reason.find("clouds/haze") != std::string::npos) ||
               reason.find("dimmer than this session") != std::string::npos;
    });
    if (cloudy) {
        return m_look.Red();
    }
    constexpr double Noticeable = 0.1;
    return *loss >= Noticeable ? m_look.Amber() : m_look.Green();
}

QString FrameRow::Altitude() const {
    return OptionalFixed(m_result->Altitude, 0, "°");
}

QString FrameRow::Airmass() const {
    return OptionalFixed(m_result->Airmass, 2);
}

QString FrameRow::SkyRatio() const {
    return OptionalFixed(m_result->SkyBrightness(), 2);
}

QString FrameRow::FwhmRatio() const {
    return OptionalFixed(m_result->FwhmRatio, 2, "×");
}

QString FrameRow::StarRatio() const {
    return OptionalFixed(m_result->StarRatio, 2, "×");
}

QString FrameRow::SessionSize() const {
    return m_result->SessionSize <= 0 ? QString(None) : QString::number(m_result->SessionSize);
}

// Turns a probability of being bad into a score for being good, as a whole number: 0.23 gives 77.
// It is rounded here so that the text and the colour work from the same value.
std::optional<double> FrameRow::AiScore() const {
    if (!m_result->CnnMeanBadProb) {
        return std::nullopt;
    }
    return std::nearbyint((1 - *m_result->CnnMeanBadProb) * 100);
}

QString FrameRow::Cnn() const {
    const auto score = AiScore();
    return score ? Fixed(*score, 0) + "%" : QString(None);
}

QString FrameRow::AiModel() const {
    if (!AiScore()) {
        return None;
    }
    // A scored frame whose record names no model is shown as "v4".
    return Q(m_result->CnnModel.value_or("v4"));
}

QBrush FrameRow::AiForeground() const {
    const auto score = AiScore();
    if (!score) {
        return m_look.Text();
    }
    constexpr double Poor = 50;
    constexpr double Fair = 75;
    // Compared after rounding: a probability of 0.504 gives 49.6, shown as 50% and coloured amber,
    // so a cell that reads 50% is never red.
    return *score < Poor ? m_look.Red() : *score < Fair ? m_look.Amber() : m_look.Green();
}

QString FrameRow::CnnMean() const {
    if (!m_result->CnnBadFraction || m_result->CnnPatches < 1) {
        return None;
    }
    const double fraction = *m_result->CnnBadFraction;
    // The record holds a share, not a count, so the count is worked back from it: 0.25 of 12
    // patches gives "25% (3 of 12)". Rounding absorbs the small error a share such as one third
    // carries.
    const auto bad = static_cast<long long>(std::nearbyint(m_result->CnnPatches * fraction));
    return Fixed(fraction * 100, 0) + "% (" + QString::number(bad) + " of " + QString::number(m_result->CnnPatches) +
           ")";
}

QString FrameRow::CnnPatches() const {
    return m_result->CnnPatches <= 0 ? QString(None) : QString::number(m_result->CnnPatches);
}

} // namespace halvorn::app
