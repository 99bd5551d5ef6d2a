#pragma once

#include "registration/RegistrationResult.h"

#include <optional>
#include <string>
#include <vector>

namespace halvorn {

// A frame as the stack sees it once read: its size (a colour frame's after debayering, where the back end
// compares it so), its planes, and one count of its data.
struct FrameShape {
    int Width = 0;
    int Height = 0;
    int Planes = 1;
    double DataUnit = 1;
};

// What the measurement of a calibrated frame gives the pass's rules.
struct FrameLook {
    double Sky = 0;   // of the plane the stars are found on, frame units
    double Noise = 0; // background noise of that plane
    double Fwhm = 0;  // effective star size, pixels
    std::vector<double> PlaneSky{};
};

// A frame the pass keeps: its look, where it lies on the reference, its brightness scale and its weight.
struct FrameKept {
    FrameLook Look{};
    RegistrationResult Registration{};
    double Scale = 1;
    double Weight = 1;
};

// A frame the pass leaves out, with what had been measured of it by then.
struct FrameLeftOut {
    std::string Reason{};
    bool NotAligned = false; // too few of its stars matched the reference's
    std::optional<FrameLook> Look{};
    std::optional<RegistrationResult> Registration{};
    double Scale = 1;
};

// The work of a stack's first pass on one back end (the processor's or the graphics card's), step by step. FramePass
// calls the steps in their order for every frame and decides what each outcome means, so that both back ends keep,
// leave out and weigh frames by one set of rules.
class FramePassSteps {
public:
    virtual ~FramePassSteps() = default;

    // Before the frame at this position of the order: ends the stack when a stop was asked for, reports progress.
    virtual void Starting(int position, int skipped) = 0;
    // Reads the frame (read ahead where the back end can). A failure throws; a file that is missing, unreadable,
    // damaged or of a kind not read leaves a frame other than the reference out.
    virtual FrameShape Read(int frame, int position) = 0;
    // Calibrates (and debayers) the frame read; NotSupportedException leaves a frame other than the reference out.
    virtual void Calibrate(int frame, bool reference) = 0;
    // Measures the calibrated frame and finds its stars.
    virtual FrameLook Measure(int frame) = 0;
    // Makes the frame measured the reference of the others; gives its identity registration, whose inliers are
    // the stars the others can be registered to.
    virtual RegistrationResult TakeAsReference(int frame, const FrameLook& look) = 0;
    // Registers the frame measured onto the reference; none when too few of its stars match.
    virtual std::optional<RegistrationResult> Register(int frame) = 0;
    // The photometric scale that brings the frame to the reference's brightness, by its stars.
    virtual double Scale(int frame, const RegistrationResult& registration) = 0;
    virtual void Add(int frame, const FrameKept& kept) = 0;
    virtual void LeaveOut(int frame, const FrameLeftOut& left) = 0;
};

} // namespace halvorn
