/*
 * Runs the external fitsverify on a file and picks the message lines and the two summary counts
 * out of the text it wrote.
 */
#include "support/FitsVerify.h"

#include "support/Process.h"

#include <cstdio>
#include <sstream>

namespace halvorn::testing {

FitsVerification VerifyFits(const std::filesystem::path& path) {
    const ProcessResult result = RunProcess("fitsverify", {path.string()});
    FitsVerification verification;
    verification.Report = result.Output + result.Errors;
    std::istringstream lines(verification.Report);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("*** Error:") || line.starts_with("*** Warning:")) {
            verification.Messages.push_back(line);
        }
        // A line that does not match leaves both counts alone, so without a summary they stay -1.
        // The summary names warnings first, hence the argument order.
        std::sscanf(line.c_str(), "**** Verification found %d warning(s) and %d error(s).", &verification.Warnings,
                    &verification.Errors);
    }
    return verification;
}

} // namespace halvorn::testing
