#pragma once

#include "workflow/FrameScan.h"

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn {

// The scan database refused a change (a full disk, a file it may not write, a lock held by another program); what()
// is the sentence the user reads. The scan goes on without the database.
class ScanStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The scan database as a folder scan reaches it. The database belongs to the program's stores, which sit above the
// engine and implement this; every call may come from a worker thread.
class ScanRecords {
public:
    virtual ~ScanRecords() = default;

    // Waits until every record handed over has been written. Throws ScanStoreError when a write failed.
    virtual void Flush() = 0;

    // Forgets the stored frames directly in the folders (or below them, with subfolders) whose paths are not
    // among the listed ones and whose files are gone; returns how many. Throws ScanStoreError.
    virtual int ForgetMissingUnder(const std::vector<std::string>& folders, bool subfolders,
                                   const std::set<std::string>& listed) = 0;

    // What the database says of a frame file (FrameScan::Lookup). With `measured`, only a measured record is an
    // answer (a scan with metrics); without, a stored header serves too.
    virtual FrameScan::Lookup LookUp(const std::filesystem::path& file, bool measured) = 0;

    // LookUp of every file, the answers in the order of the files, the stored ones read together.
    virtual std::vector<FrameScan::Lookup> LookUpAll(const std::vector<std::filesystem::path>& files,
                                                     bool measured) = 0;
};

} // namespace halvorn
