#pragma once

#include "process/StarRemovalOptions.h"
#include "viewmodels/common/ViewModelServices.h"

#include <QObject>
#include <QString>

#include <memory>
#include <stop_token>
#include <string>

namespace halvorn {
class OutsideTools;
}

namespace halvorn::app {

class DenoiseSettings;

// What the outside programs found on this computer let the editor do: sharpening with BlurXTerminator or the
// built-in deconvolution, noise reduction with NoiseXTerminator, DeepSNR or the built-in wavelets, star removal
// with StarXTerminator or StarNet2 (it has no built-in fallback). Asked once, off the UI thread, when the editor
// opens; until the answer comes every flag is off. Named apart from the picture tools that take presses
// (EditorTools.cpp). UI thread only.
class EditorOutsideTools : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Finding READ Finding NOTIFY Changed)
    Q_PROPERTY(bool BlurAvailable READ BlurAvailable NOTIFY Changed)
    Q_PROPERTY(bool BlurIsBuiltIn READ BlurIsBuiltIn NOTIFY Changed)
    Q_PROPERTY(bool BlurIsExternal READ BlurIsExternal NOTIFY Changed)
    Q_PROPERTY(QString BlurToolNote READ BlurToolNote NOTIFY Changed)
    Q_PROPERTY(QString BlurToolBadge READ BlurToolBadge NOTIFY Changed)
    Q_PROPERTY(bool DenoiseAvailable READ DenoiseAvailable NOTIFY Changed)
    Q_PROPERTY(bool DenoiseIsBuiltIn READ DenoiseIsBuiltIn NOTIFY Changed)
    Q_PROPERTY(QString DenoiseToolName READ DenoiseToolName NOTIFY Changed)
    Q_PROPERTY(QString DenoiseToolBadge READ DenoiseToolBadge NOTIFY Changed)
    Q_PROPERTY(QString DenoiseToolNote READ DenoiseToolNote NOTIFY Changed)
    Q_PROPERTY(bool StarToolAvailable READ StarToolAvailable NOTIFY Changed)
    Q_PROPERTY(QString StarToolName READ StarToolName NOTIFY Changed)
    Q_PROPERTY(QString StarToolBadge READ StarToolBadge NOTIFY Changed)
    Q_PROPERTY(QString StarToolNote READ StarToolNote NOTIFY Changed)
    Q_PROPERTY(bool CanUnscreen READ CanUnscreen NOTIFY Changed)
    Q_PROPERTY(bool ShowStarButtons READ ShowStarButtons NOTIFY Changed)

public:
    // What the routing answered, gathered off the UI thread.
    struct Answer {
        bool BlurRuns = false;
        bool DenoiseRuns = false;
        bool DenoiseByStandIn = false;
        bool StarsRun = false;
        bool StarsByStandIn = false;
        bool RcAstroFound = false;
        std::string StarToolName;
        std::string DenoiseToolName;
        std::string StarsMissing;

        // Reads RC-Astro's listing anew, then asks the routing. A refresh that fails counts as no listing: the
        // answer follows what is installed. A stop passes on as Cancelled.
        static Answer Find(OutsideTools& tools, std::stop_token stop);
    };

    // `tools` may be none: then nothing outside is found and the built-in methods are offered. `denoise` shows
    // its full controls or the reduced ones by what reduces the noise.
    EditorOutsideTools(std::shared_ptr<OutsideTools> tools, DenoiseSettings& denoise, QObject* parent = nullptr);
    ~EditorOutsideTools() override;

    // Starts the one discovery on the pool; the answer is put in place on the UI thread, never after this object
    // is gone.
    void FindAsync(const ViewModelServices& services);
    // Puts an answer in place, in the order the flags depend on each other.
    void Apply(const Answer& answer);

    // The picture has a stars layer: the star buttons stay and the badge says "Separated".
    void SetHasStars(bool hasStars);

    bool Finding() const { return m_finding; }
    bool BlurAvailable() const { return m_blurAvailable; }
    bool BlurIsBuiltIn() const { return m_blurIsBuiltIn; }
    bool BlurIsExternal() const { return !m_blurIsBuiltIn; }
    QString BlurToolNote() const { return m_blurToolNote; }
    QString BlurToolBadge() const;
    bool DenoiseAvailable() const { return m_denoiseAvailable; }
    bool DenoiseIsBuiltIn() const { return m_denoiseIsBuiltIn; }
    QString DenoiseToolName() const { return m_denoiseToolName; }
    QString DenoiseToolBadge() const;
    QString DenoiseToolNote() const { return m_denoiseToolNote; }
    bool StarToolAvailable() const { return m_starToolAvailable; }
    QString StarToolName() const { return m_starToolName; }
    QString StarToolBadge() const;
    QString StarToolNote() const { return m_starToolNote; }
    bool CanUnscreen() const { return m_canUnscreen; }
    bool ShowStarButtons() const { return m_starToolAvailable || m_hasStars; }
    // How the stars are taken out: kept as a layer, unscreened when the user chose it and the program can.
    StarRemovalOptions StarRemoval(bool unscreenChosen) const {
        return StarRemovalOptions{.KeepStars = true, .Unscreen = unscreenChosen && m_canUnscreen};
    }

    const std::shared_ptr<OutsideTools>& Tools() const { return m_tools; }

signals:
    void Changed();

private:
    struct Alive {};

    std::shared_ptr<OutsideTools> m_tools;
    DenoiseSettings& m_denoise;
    std::shared_ptr<Alive> m_alive = std::make_shared<Alive>();
    std::stop_source m_stop;
    bool m_finding = false;
    bool m_hasStars = false;
    bool m_blurAvailable = false;
    bool m_blurIsBuiltIn = false;
    QString m_blurToolNote;
    bool m_denoiseAvailable = false;
    bool m_denoiseIsBuiltIn = false;
    QString m_denoiseToolName = QStringLiteral("NoiseXTerminator");
    QString m_denoiseToolNote;
    bool m_starToolAvailable = false;
    QString m_starToolName = QStringLiteral("StarXTerminator");
    QString m_starToolNote;
    bool m_canUnscreen = false;
};

} // namespace halvorn::app
