#pragma once

#include "measure/FrameResult.h"
#include "viewmodels/common/FrameRowLook.h"

#include <QBrush>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace halvorn::app {

// The view of one scanned frame in every list of the main window: it wraps the frame's record and turns its
// measurements into the texts, marks and colours the views bind to. Values are computed from the record on each
// read; only the label pieces and the capture time are kept. After a verdict pass Refresh announces the
// verdict-dependent values with one signal, and only when their inputs changed. UI thread only.
class SessionGroup;

class FrameRow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name CONSTANT)
    Q_PROPERTY(QString FullPath READ FullPath CONSTANT)
    Q_PROPERTY(QString ShortName READ ShortName CONSTANT)
    Q_PROPERTY(QString NameTip READ NameTip CONSTANT)
    Q_PROPERTY(QString ListName READ ListName NOTIFY ListNameChanged)
    Q_PROPERTY(bool HasListMark READ HasListMark NOTIFY ListNameChanged)
    Q_PROPERTY(QString TargetName READ TargetName WRITE SetTargetName NOTIFY TargetNameChanged)
    Q_PROPERTY(QString Reasons READ Reasons NOTIFY ReasonsChanged)
    Q_PROPERTY(QString Warnings READ Warnings NOTIFY WarningsChanged)
    Q_PROPERTY(bool HasWarnings READ HasWarnings NOTIFY WarningsChanged)
    Q_PROPERTY(bool IsSelected READ IsSelected WRITE SetIsSelected NOTIFY IsSelectedChanged)
    Q_PROPERTY(QString Object READ Object CONSTANT)
    Q_PROPERTY(QString Filter READ Filter CONSTANT)
    Q_PROPERTY(QString FilterText READ FilterText CONSTANT)
    Q_PROPERTY(QBrush FilterBrush READ FilterBrush CONSTANT)
    Q_PROPERTY(bool HasFilterColour READ HasFilterColour CONSTANT)
    Q_PROPERTY(QString ExposureText READ ExposureText CONSTANT)
    Q_PROPERTY(QString Camera READ Camera CONSTANT)
    Q_PROPERTY(QString Captured READ Captured CONSTANT)
    Q_PROPERTY(QString Dimensions READ Dimensions CONSTANT)
    Q_PROPERTY(bool IsMeasured READ IsMeasured CONSTANT)
    Q_PROPERTY(QString TileStats READ TileStats CONSTANT)
    Q_PROPERTY(QString FwhmArcsec READ FwhmArcsec CONSTANT)
    Q_PROPERTY(QString FwhmCell READ FwhmCell CONSTANT)
    Q_PROPERTY(QString SnrCell READ SnrCell CONSTANT)
    // The values a verdict pass may change, announced together by Refresh.
    Q_PROPERTY(bool IsManual READ IsManual NOTIFY Refreshed)
    Q_PROPERTY(QString VerdictText READ VerdictText NOTIFY Refreshed)
    Q_PROPERTY(QString VerdictMark READ VerdictMark NOTIFY Refreshed)
    Q_PROPERTY(QString VerdictTip READ VerdictTip NOTIFY Refreshed)
    Q_PROPERTY(QBrush VerdictForeground READ VerdictForeground NOTIFY Refreshed)
    Q_PROPERTY(QBrush VerdictBackground READ VerdictBackground NOTIFY Refreshed)
    Q_PROPERTY(QBrush RowTint READ RowTint NOTIFY Refreshed)
    Q_PROPERTY(QString ReasonTagText READ ReasonTagText NOTIFY Refreshed)
    Q_PROPERTY(QString WarningTagText READ WarningTagText NOTIFY Refreshed)
    Q_PROPERTY(bool HasReasonTags READ HasReasonTags NOTIFY Refreshed)
    Q_PROPERTY(QString ReasonsBrief READ ReasonsBrief NOTIFY Refreshed)
    Q_PROPERTY(QVariant ReasonsTip READ ReasonsTip NOTIFY Refreshed)
    Q_PROPERTY(QVariant ReasonsFullTip READ ReasonsFullTip NOTIFY Refreshed)
    Q_PROPERTY(QVariant WarningsTip READ WarningsTip NOTIFY Refreshed)
    Q_PROPERTY(double TrailEllip READ TrailEllip NOTIFY Refreshed)
    Q_PROPERTY(QString TrailPercent READ TrailPercent NOTIFY Refreshed)
    Q_PROPERTY(QString TrailAngle READ TrailAngle NOTIFY Refreshed)
    Q_PROPERTY(double Fwhm READ Fwhm NOTIFY Refreshed)
    Q_PROPERTY(int Stars READ Stars NOTIFY Refreshed)
    Q_PROPERTY(QString StarsCell READ StarsCell NOTIFY Refreshed)
    Q_PROPERTY(QString CloudGlow READ CloudGlow NOTIFY Refreshed)
    Q_PROPERTY(QBrush GlowForeground READ GlowForeground NOTIFY Refreshed)
    Q_PROPERTY(QString Cloud READ Cloud NOTIFY Refreshed)
    Q_PROPERTY(QString CloudTip READ CloudTip NOTIFY Refreshed)
    Q_PROPERTY(QBrush CloudForeground READ CloudForeground NOTIFY Refreshed)
    Q_PROPERTY(QString Altitude READ Altitude NOTIFY Refreshed)
    Q_PROPERTY(QString Airmass READ Airmass NOTIFY Refreshed)
    Q_PROPERTY(QString SkyRatio READ SkyRatio NOTIFY Refreshed)
    Q_PROPERTY(QString FwhmRatio READ FwhmRatio NOTIFY Refreshed)
    Q_PROPERTY(QString StarRatio READ StarRatio NOTIFY Refreshed)
    Q_PROPERTY(QString SessionSize READ SessionSize NOTIFY Refreshed)
    Q_PROPERTY(QString Cnn READ Cnn NOTIFY Refreshed)
    Q_PROPERTY(bool HasAiScore READ HasAiScore NOTIFY Refreshed)
    Q_PROPERTY(QString AiModel READ AiModel NOTIFY Refreshed)
    Q_PROPERTY(QBrush AiForeground READ AiForeground NOTIFY Refreshed)
    Q_PROPERTY(QString CnnMean READ CnnMean NOTIFY Refreshed)
    Q_PROPERTY(QString CnnPatches READ CnnPatches NOTIFY Refreshed)
    // Pictures, loaded on demand: reading Thumbnail (or Profile, before the loader answered) asks for them.
    Q_PROPERTY(QImage Thumbnail READ Thumbnail NOTIFY ThumbnailChanged)
    Q_PROPERTY(bool IsThumbnailLoaded READ IsThumbnailLoaded NOTIFY ThumbnailChanged)
    // Whether a thumbnail is still to come: never for an unreadable frame or one whose loader answered without one.
    Q_PROPERTY(bool ThumbnailPending READ ThumbnailPending NOTIFY ThumbnailChanged)
    Q_PROPERTY(QImage Profile READ Profile NOTIFY ProfileChanged)
    Q_PROPERTY(bool HasProfile READ HasProfile NOTIFY ProfileChanged)
    Q_PROPERTY(bool ProfilePending READ ProfilePending NOTIFY ProfileChanged)
    Q_PROPERTY(bool ShowNoProfile READ ShowNoProfile NOTIFY ProfileChanged)
    Q_PROPERTY(QString ProfileTip READ ProfileTip NOTIFY ProfileTipChanged)

public:
    // The parts of the list label.
    struct ListPieces {
        QString Stem;
        QString Num;
        QString Time;
        QString Filter;
        QString Exp;
        bool operator==(const ListPieces&) const = default;
        QString ToString() const;
    };

    // A light frame whose OBJECT is missing, unknown or a panel label gets the target its path names, written
    // into the record so sessions, stacks and reports see it too.
    FrameRow(std::shared_ptr<FrameResult> result, const FrameRowLook& look, QObject* parent = nullptr);

    const FrameResult& Result() const { return *m_result; }
    std::shared_ptr<FrameResult> SharedResult() const { return m_result; }

    // Re-reads the record after a verdict pass or a score; announces its values only when their inputs changed.
    void Refresh();
    // The list's filter test: the verdict, when given, exactly; the text in the name, ignoring case.
    bool Matches(const QString& text, const QString& verdict) const;
    QString ListLabel() const;
    const ListPieces& Pieces() const { return m_pieces; }
    // A share as a whole percentage, rounded half to even, never negative ("12%").
    static QString Percent(double share);

    QString Name() const { return m_name; }
    QString FullPath() const;
    QString ShortName() const { return m_shortName; }
    QString NameTip() const { return m_nameTip; }
    QString ListName() const { return m_look.ShowFileNames ? m_name : ListLabel(); }
    bool HasListMark() const { return !m_look.ShowFileNames; }
    // The view model's viewer-mode switch changed what ListName shows.
    void NotifyListName() { emit ListNameChanged(); }
    const QString& TargetName() const { return m_targetName; }
    void SetTargetName(const QString& name);
    // The one session key of the row: the engine's, with the row's (corrected) target name in place of OBJECT.
    std::string SessionKey() const;
    // The session the row belongs to, set by the main view model's rebuild; none for frames outside every session.
    SessionGroup* Session() const { return m_session; }
    void SetSession(SessionGroup* session) { m_session = session; }
    const QString& Reasons() const { return m_reasons; }
    const QString& Warnings() const { return m_warnings; }
    bool HasWarnings() const { return !m_warnings.isEmpty(); }
    bool IsSelected() const { return m_selected; }
    void SetIsSelected(bool selected);
    bool IsManual() const { return m_manual; }
    // Whether the user may set the frame's verdict: a light frame that could be read.
    bool IsJudgeable() const { return !m_result->Error && m_result->IsLightFrame(); }
    void SetIsManual(bool manual) { m_manual = manual; }

    QString Object() const;
    QString Filter() const;
    QString FilterText() const;
    QBrush FilterBrush() const;
    bool HasFilterColour() const;
    QString ExposureText() const;
    QString Camera() const;
    QString Captured() const;
    std::optional<QDateTime> CaptureTime() const;
    QString Dimensions() const;
    bool IsMeasured() const { return m_result->Measured; }
    QString TileStats() const;
    QString FwhmArcsec() const;
    QString FwhmCell() const;
    QString SnrCell() const;

    QString VerdictText() const;
    // Every text VerdictText can show, so a view can keep the room of the widest.
    static QStringList VerdictTexts();
    QString VerdictMark() const;
    QString VerdictTip() const;
    QBrush VerdictForeground() const;
    QBrush VerdictBackground() const;
    QBrush RowTint() const;
    QString ReasonTagText() const;
    QString WarningTagText() const;
    bool HasReasonTags() const { return !m_result->Reasons.empty(); }
    QString ReasonsBrief() const;
    // The reasons, one a line, and after a reason of the rig's baseline why it may change: the rig's best is taken
    // from every stored night of the camera and optics, another target's included.
    QVariant ReasonsTip() const;
    QVariant ReasonsFullTip() const;
    static constexpr const char* RigSoftReason = "soft for this rig";
    static constexpr const char* RigHistoryNote =
        "This rig's best is taken from every night of this camera and optics the program has measured, other "
        "targets' included, so a night scanned since can change this verdict.";
    QVariant WarningsTip() const;
    double TrailEllip() const { return m_result->CoherentEllip; }
    QString TrailPercent() const;
    QString TrailAngle() const;
    double Fwhm() const;
    int Stars() const { return m_result->NStars; }
    QString StarsCell() const;
    QString CloudGlow() const;
    QBrush GlowForeground() const;
    std::optional<double> CloudLoss() const;
    QString Cloud() const;
    QString CloudTip() const;
    QBrush CloudForeground() const;
    QString Altitude() const;
    QString Airmass() const;
    QString SkyRatio() const;
    QString FwhmRatio() const;
    QString StarRatio() const;
    QString SessionSize() const;
    std::optional<double> AiScore() const;
    bool HasAiScore() const { return AiScore().has_value(); }
    QString Cnn() const;
    QString AiModel() const;
    QBrush AiForeground() const;
    QString CnnMean() const;
    QString CnnPatches() const;

    // Asks the loader for the pictures unless a request is outstanding, the frame could not be read or there is
    // no loader.
    void RequestImages();
    // The loader's answer, on the UI thread; delivered tells that it has answered even without pictures.
    void SetImages(QImage thumbnail, QImage profile, bool delivered);
    // The loader drops the thumbnail of a row scrolled out of view (or made with an old stretch).
    void ReleaseThumbnail();
    // The loader drops the profile picture.
    void ReleaseProfile();
    void NotifyProfile();
    QImage Thumbnail();
    bool IsThumbnailLoaded() const { return !m_thumbnail.isNull(); }
    bool ThumbnailPending() const;
    QImage Profile();
    bool HasProfile() const { return !m_profile.isNull(); }
    bool ProfilePending() const;
    bool ShowNoProfile() const { return !HasProfile() && !ProfilePending(); }
    bool IsRequestOutstanding() const { return m_imagesRequested; }
    // The loader dropped the row's request unanswered: the row asks again when it is next drawn.
    void ForgetRequest() { m_imagesRequested = false; }
    QString ProfileTip() const;

signals:
    void ListNameChanged();
    void TargetNameChanged();
    void ReasonsChanged();
    void WarningsChanged();
    void IsSelectedChanged();
    void Refreshed();
    void ThumbnailChanged();
    void ProfileChanged();
    void ProfileTipChanged();

private:
    QStringList ReasonLines() const;
    enum class Look { Failed, Unmeasured, Bad, Good, Other };
    Look VerdictLook() const;
    std::uint64_t Signature() const;
    void BuildShortName();

    std::shared_ptr<FrameResult> m_result;
    const FrameRowLook& m_look;
    QString m_name;
    QString m_shortName;
    QString m_nameTip;
    ListPieces m_pieces;
    QString m_targetName;
    SessionGroup* m_session = nullptr;
    QString m_reasons;
    QString m_warnings;
    std::uint64_t m_signature = ~std::uint64_t{0};
    bool m_manual = false;
    bool m_selected = false;
    QImage m_thumbnail;
    QImage m_profile;
    bool m_delivered = false;
    bool m_imagesRequested = false;
    mutable std::optional<std::optional<QDateTime>> m_captureTime;
};

} // namespace halvorn::app
