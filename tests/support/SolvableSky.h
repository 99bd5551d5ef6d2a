#pragma once

#include "measure/FrameResult.h"
#include "solve/CatalogueStar.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::testing {

// A small generated sky around M 94's place (RA 192.7775, Dec 41.1168) with its star database, and FITS light
// frames pointing into it, so that a scan or a picture can be solved and its target checked against the real
// catalogue of objects. Built once per test program in a folder of its own.
class SolvableSky {
public:
    static constexpr double CentreRaDeg = 192.7775;
    static constexpr double CentreDecDeg = 41.1168;
    static constexpr int Width = 900;
    static constexpr int Height = 600;

    static const SolvableSky& Shared();

    const std::filesystem::path& Database() const { return m_database; }
    // A 16-bit light frame of the sky centred on (raDeg, decDeg) at 4″/px, with OBJECT when given.
    std::filesystem::path WriteFrame(const std::filesystem::path& path, const std::optional<std::string>& object,
                                     double raDeg = CentreRaDeg, double decDeg = CentreDecDeg) const;
    // A frame of the sky's centre with OBJECT "M 94", measured as a scan measures it; made once per program.
    const FrameResult& MeasuredFrame() const;

private:
    SolvableSky();

    std::filesystem::path m_folder;
    std::filesystem::path m_database;
    std::vector<CatalogueStar> m_catalogue;
    mutable std::once_flag m_measuring;
    mutable FrameResult m_measured;
};

} // namespace halvorn::testing
