#pragma once

#include "measure/FieldOptics.h"
#include "measure/FieldShape.h"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

class FrameResult;

// One line of the diagnosis, with its colour ("#RRGGBB").
struct OpticsNote {
    std::string Title;
    std::string Text;
    std::string Colour;

    bool operator==(const OpticsNote&) const = default;
};

// One night of the rig's optics table.
struct OpticsNight {
    std::string Night; // "yyyy-MM-dd"
    FieldOptics Optics;
    int Frames = 0;
    bool IsCurrent = false;

    std::string NightText() const;   // "14/15 Mar 2024"
    std::string TiltText() const;    // "12% top-left"
    std::string EdgesText() const;   // "+3%", "−8%"
    std::string CornersText() const; // "round", "6% to centre", "4% sideways"
    // Each figure's colour: amber when that fault holds up for the night, else the light grey.
    std::string TiltColour() const;
    std::string EdgesColour() const;
    std::string CornersColour() const;
};

// The rig's optical faults read from the star shapes of many frames of the same camera and plate scale: the
// report's night combined, and the nights before it, so a change of spacing shows from night to night.
class OpticsReport {
public:
    // A frame offered to the report: its record, whether it was kept (none for a frame from earlier scans) and
    // its night key.
    struct Item {
        const FrameResult* Frame = nullptr;
        std::optional<bool> Kept;
        std::string Night;
    };

    // What a rebuild keeps of the build before it: each night's combined optics with the star shapes, size and
    // scale they were combined from, so that a rebuild after a verdict change combines again only the nights whose
    // frames changed. A cache is used by one build at a time.
    class NightCache {
    public:
        // The nights the last build combined (the others it took from the cache).
        int Combined() const { return m_combined; }

    private:
        friend class OpticsReport;
        struct Entry {
            std::vector<FieldShape> Shapes;
            double MedianFwhm = 0;
            std::optional<double> Scale;
            std::optional<FieldOptics> Optics;
        };
        std::map<std::string, Entry> m_nights;
        int m_combined = 0;
    };

    FieldOptics Optics;
    std::string Camera;
    std::vector<OpticsNote> Notes;
    std::vector<OpticsNight> Nights; // newest first, the report's night and at most ten before it

    // None when the report's night cannot be combined (fewer than five usable frames of the rig, among others).
    // The result is the same with a cache as without one.
    static std::optional<OpticsReport> Build(const FrameResult& reference, const std::string& night,
                                             std::span<const Item> items, NightCache* cache = nullptr);
    // Measured, with a field shape, stars above 0 in size and a coherent ellipticity below 0.15.
    static bool Usable(const FrameResult& frame);
    static std::vector<OpticsNote> Describe(const FieldOptics& optics);

    std::string Caption() const;
    std::string NightsTitle() const; // Camera + ", night by night"
    bool HasNights() const { return Nights.size() > 1; }

private:
    // The night's frames combined, or the cache's optics when they were combined from the same shapes, size and
    // scale.
    static std::optional<FieldOptics> CombineNight(const std::string& night, std::span<const FrameResult* const> frames,
                                                   double medianFwhm, std::optional<double> scale, NightCache* cache);
};

} // namespace halvorn
