#pragma once

#include "workflow/reviews/ReviewSession.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace halvorn::testing {

// What the tests steer and count of the review sessions they open.
struct ReviewPlan {
    bool Live = true;
    int FullWidth = 0;
    std::atomic<bool> Hold{false};
    std::atomic<int> Renders{0};
    std::atomic<int> Windows{0};
    std::atomic<bool> FailOpening{false};
    // A render fails with a fault of the program rather than a failure a review reports.
    std::atomic<bool> Faulty{false};
};

// A session whose pictures are 100 × 50 previews; a render waits while the plan holds it.
class PlannedReview final : public ReviewSession {
public:
    explicit PlannedReview(ReviewPlan& plan) : m_plan(plan) {}
    bool Live() const override { return m_plan.Live; }
    std::string Description() const override { return "Planned review"; }
    ReviewPictures Render(const StepOptions&, const ProgressReceiver& progress, std::stop_token token) override {
        ++m_plan.Renders;
        if (m_plan.Faulty) throw std::logic_error("a fault of the review");
        while (m_plan.Hold && !token.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        progress(1);
        return {Picture(100, 50, 200), Picture(100, 50, 40)};
    }
    int FullWidth() const override { return m_plan.FullWidth; }
    int FullHeight() const override { return m_plan.FullWidth / 2; }
    std::optional<PreviewImage> RenderWindow(const StepOptions&, bool, int, int, int width, int height,
                                             std::stop_token) override {
        ++m_plan.Windows;
        return *Picture(width, height, 90);
    }

private:
    static std::shared_ptr<const PreviewImage> Picture(int width, int height, std::uint8_t level) {
        auto image = std::make_shared<PreviewImage>();
        image->Width = width;
        image->Height = height;
        image->Pixels.assign(std::size_t(width) * height * 4, level);
        return image;
    }
    ReviewPlan& m_plan;
};

} // namespace halvorn::testing
