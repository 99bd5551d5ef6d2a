#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace halvorn::app {

// The process's temporary folder, where stacking and outside tools put their scratch files. The user may move it;
// the folder is checked by writing a probe file before the process switches to it. The switch sets TMPDIR, TMP
// and TEMP in this process's environment only (the children it starts inherit them). Apply is called from the UI
// thread only, never while another call of it runs: changing the environment is not thread-safe.
class TemporaryFolder {
public:
    // Makes the folder (created with its parents when missing) the temporary folder and returns none; with an
    // empty or blank text, puts back the variables as they were before the first Apply. A folder that cannot be
    // written returns "Cannot use <folder>: <system message>" and changes nothing.
    static std::optional<std::string> Apply(const std::string& folder);

    // Bytes free for this user on the file system that holds the folder (or its nearest existing parent), or -1
    // when that cannot be told.
    static std::int64_t FreeBytes(const std::string& folder);

    // A byte count as gigabytes (2^30 bytes) with at most one decimal in the current locale: "1.5 GB", "0 GB".
    static std::string Gigabytes(std::int64_t bytes);

    // True when the error is an input/output error saying that the disk or the quota is full.
    static bool IsOutOfSpace(const std::exception& error);
};

} // namespace halvorn::app
