#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::testing {

// What HEASARC's fitsverify (Debian's fitsverify package) says of a file.
struct FitsVerification {
    int Errors = -1; // -1 when no summary line was found (the program could not run)
    int Warnings = -1;
    std::vector<std::string> Messages; // its "*** Error:" and "*** Warning:" lines, as written
    std::string Report;                // everything it wrote, for failure output
};

FitsVerification VerifyFits(const std::filesystem::path& path);

} // namespace halvorn::testing
