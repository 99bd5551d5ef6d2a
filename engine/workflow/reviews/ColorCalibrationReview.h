#pragma once

#include "display/Stretch.h"
#include "process/GaiaCatalogStar.h"
#include "process/SpccGainFits.h"
#include "process/SpccOptions.h"
#include "sky/PlateSolution.h"
#include "workflow/graph/NodeRun.h"
#include "workflow/reviews/ReviewSession.h"

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace halvorn {

class GaiaConeQuery;
class PictureSolver;

// The review of a colour calibration: the stars measured once on the full-size picture, the picture plate-solved
// when a star database is loaded and the catalogue stars of its field fetched, then for each setting the red and
// blue gains fitted (to the catalogue, else to the stellar locus) and applied to the picture reduced to about 1200
// pixels across. Too few stars is no error: the description says so and the before picture shows on both sides.
class ColorCalibrationReview : public ReviewSession {
public:
    // "in" must be a colour picture; InvalidOperation otherwise. The solver may be none (no star database); the
    // catalogue's errors and a stop request pass on.
    static std::unique_ptr<ColorCalibrationReview> Prepare(const PictureMap& inputs, const PictureSolver* solver,
                                                           const GaiaConeQuery& catalogue, std::stop_token token);

    bool Live() const override { return true; }
    // The reduced reviews' line until the first render, then what that render fitted.
    std::string Description() const override;
    // SpccOptions, or any other settings as the default calibration.
    ReviewPictures Render(const StepOptions& settings, const ProgressReceiver& progress,
                          std::stop_token token) override;

    // The value at a quarter of the sorted positive finite samples taken every max(1, n / 50,000)-th value; 0 when
    // there are none.
    static double SimpleSky(std::span<const float> plane);

    std::size_t StarCount() const { return m_samples.size(); }
    const std::optional<PlateSolution>& Plate() const { return m_plate; }
    std::size_t CatalogueStarCount() const { return m_catalogue.size(); }

private:
    ColorCalibrationReview() = default;

    // The gains of the settings and the description that says how they were fitted.
    ColourGains Fit(const SpccOptions& options, std::string& description) const;

    std::vector<std::vector<float>> m_reduced;
    int m_width = 0;
    int m_height = 0;
    int m_fullWidth = 0;
    int m_fullHeight = 0;
    std::vector<StarColorSample> m_samples;
    std::optional<PlateSolution> m_plate;
    std::vector<GaiaCatalogStar> m_catalogue;
    std::shared_ptr<const PreviewImage> m_before;
    Stretch::Curve m_curve;
    mutable std::mutex m_descriptionLock;
    std::string m_description;
};

} // namespace halvorn
