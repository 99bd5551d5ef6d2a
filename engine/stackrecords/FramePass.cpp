/*
 * Takes each frame through reading, calibration, measurement, registration, scaling and weighing,
 * and ends it in either Add or LeaveOut. The frame at position 0 is the reference: its shape and
 * look are stored on the way and judge the frames after it, so it must come first. A frame that
 * fails a rule is left out and the pass goes on, whereas a reference that cannot be read,
 * calibrated or aligned to ends the pass with an exception.
 */
#include "stackrecords/FramePass.h"

#include "common/EchoedText.h"
#include "common/FailureReason.h"
#include "common/ReaderErrors.h"
#include "measure/QualityWeightAndSkyFit.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <system_error>

namespace halvorn {

namespace {

// The reasons a read failure only leaves the frame out: the file is missing, unreadable, damaged or of a kind not
// read. Anything else ends the stack. The reason is worded for a sentence that names the file.
std::optional<std::string> FrameReadFailure(const std::exception_ptr& error) {
    // Rethrowing is how the stored exception gets its type back for the catch clauses. An empty
    // result means the failure is not the frame's own and must go on.
    try {
        std::rethrow_exception(error);
    } catch (const std::system_error& failure) {
        return FailureReason(failure);
    } catch (const InvalidDataException& failure) {
        return FailureReason(failure);
    } catch (const NotSupportedException& failure) {
        return FailureReason(failure);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

FramePass::FramePass(FramePassSteps& steps, std::span<const std::string> paths, const StackOptions& options,
                     const NumberCulture& culture)
    : m_steps(steps), m_paths(paths), m_options(options), m_culture(culture) {}

void FramePass::Run(std::span<const int> order) {
    for (std::size_t position = 0; position < order.size(); ++position) {
        // The position counts along the order, while order[position] is the frame's index among
        // the paths. The skipped count covers the frames before this one.
        m_steps.Starting(static_cast<int>(position), m_skipped);
        Frame(order[position], static_cast<int>(position));
    }
}

void FramePass::LeaveOut(int frame, FrameLeftOut left) {
    ++m_skipped;
    m_steps.LeaveOut(frame, left);
}

void FramePass::Frame(int frame, int position) {
    // Decided by the place in the order, not by the frame's index: with the order 5, 0, 1 the
    // reference is frame 5.
    const bool reference = position == 0;
    FrameShape shape;
    try {
        shape = m_steps.Read(frame, position);
    } catch (...) {
        const auto reason = FrameReadFailure(std::current_exception());
        if (!reason) {
            // Passes the original exception on unchanged.
            throw;
        }
        if (reference) {
            // The original error stays nested in the new one, so its details are not lost.
            std::throw_with_nested(
                std::runtime_error(fmt::format("The reference frame {} could not be read: {}",
                                               EchoedPath(m_paths[static_cast<std::size_t>(frame)]), *reason)));
        }
        LeaveOut(frame, {.Reason = *reason});
        return;
    }
    if (reference) {
        // Set before any other frame is compared, as the order begins with the reference.
        m_referenceShape = shape;
    } else if (shape.Planes != m_referenceShape.Planes) {
        LeaveOut(frame, {.Reason = "a color frame among mono ones (or the other way round)"});
        return;
    } else if (shape.Width != m_referenceShape.Width || shape.Height != m_referenceShape.Height) {
        LeaveOut(frame, {.Reason = fmt::format("size {}x{} differs from the reference's {}x{}", shape.Width,
                                               shape.Height, m_referenceShape.Width, m_referenceShape.Height)});
        return;
    }

    try {
        m_steps.Calibrate(frame, reference);
    } catch (const NotSupportedException& failure) {
        // Other kinds of exception are not caught here and end the pass for any frame.
        if (reference) {
            throw;
        }
        LeaveOut(frame, {.Reason = failure.what()});
        return;
    }

    const FrameLook look = m_steps.Measure(frame);
    std::optional<RegistrationResult> registration;
    if (reference) {
        registration = m_steps.TakeAsReference(frame, look);
        if (registration->Inliers < FewestReferenceStars) {
            // With 11 inliers the pass stops here, with 12 it goes on. Stopping now spares reading
            // the other frames, which would have too little to align to.
            throw std::runtime_error(fmt::format(
                "The reference frame has only {} usable stars to align the others with.", registration->Inliers));
        }
        // Must be stored before the weight below is computed, which for the reference compares the
        // look with itself.
        m_referenceLook = look;
    } else {
        registration = m_steps.Register(frame);
        if (!registration) {
            // The look goes along, so the record keeps what was measured although no registration
            // exists.
            LeaveOut(frame, {.Reason = "could not be aligned to the reference (too few matching stars)",
                             .NotAligned = true,
                             .Look = look});
            return;
        }
    }

    // Without normalisation the scale is 1 and the back end's Scale is not called.
    const double scale = m_options.Normalize ? m_steps.Scale(frame, *registration) : 1.0;
    // A scale that is not a number (no flux measured at all) is no brightness the stack can use either.
    if (!QualityWeightAndSkyFit::WithinDimmingLimit(scale, m_options.MaxDimming)) {
        // The scale brings the frame up to the reference, so its inverse is the frame's relative
        // brightness: a scale of 2.5 is reported as 0.4x.
        LeaveOut(frame, {.Reason = fmt::format("its stars are {}x the reference's brightness - cloud or a different "
                                               "exposure",
                                               m_culture.Format(1 / scale, "0.0")),
                         .Look = look,
                         .Registration = registration,
                         .Scale = scale});
        return;
    }
    // Noise and star size are weighed against the reference's, and the data unit is the
    // reference's for every frame.
    const double weight =
        QualityWeightAndSkyFit::ComputeQualityWeight(m_referenceLook.Noise, look.Noise, scale, m_referenceLook.Fwhm,
                                                     look.Fwhm, m_options.UseWeights, m_referenceShape.DataUnit);
    m_steps.Add(frame, {.Look = look, .Registration = *registration, .Scale = scale, .Weight = weight});
}

} // namespace halvorn
