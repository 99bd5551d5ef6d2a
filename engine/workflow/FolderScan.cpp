#include "workflow/FolderScan.h"

#include "catalog/BatchTargetGuess.h"
#include "catalog/TargetText.h"
#include "workflow/ScanRecords.h"

#include <algorithm>
#include <memory>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace halvorn {

namespace {

namespace fs = std::filesystem;

using Answers = std::unordered_map<std::string, FrameScan::Lookup>;

// The database's answers for the files, read a part at a time so that a stop is heard between parts.
std::shared_ptr<Answers> LookUpInParts(ScanRecords& records, const std::vector<fs::path>& files, bool measured,
                                       const std::stop_token& stop) {
    auto answers = std::make_shared<Answers>();
    for (std::size_t begin = 0; begin < files.size() && !stop.stop_requested(); begin += FolderScan::LookupsAtOnce) {
        const std::size_t end = std::min(files.size(), begin + FolderScan::LookupsAtOnce);
        const std::vector<fs::path> part(files.begin() + static_cast<std::ptrdiff_t>(begin),
                                         files.begin() + static_cast<std::ptrdiff_t>(end));
        auto lookups = records.LookUpAll(part, measured);
        for (std::size_t i = 0; i < lookups.size(); ++i) {
            answers->emplace(part[i].string(), std::move(lookups[i]));
        }
    }
    return answers;
}

} // namespace

FolderScan::Listing FolderScan::List(const FrameFiles& files, const ListRequest& request, ScanRecords* records,
                                     std::stop_token stop) {
    Listing listing{.Files = files.ForScan(request.Folders, request.Subfolders, stop)};
    std::erase_if(listing.Files.Frames, [&](const fs::path& file) {
        return std::any_of(request.Folders.begin(), request.Folders.end(), [&](const fs::path& root) {
            return InRejectedSubfolder(request.RejectedSubfolder, root, file);
        });
    });
    std::set<std::string> listed;
    for (const auto& file : listing.Files.Frames) {
        listed.insert(file.string());
    }
    if (records != nullptr && !stop.stop_requested()) {
        std::vector<std::string> roots;
        for (const auto& folder : request.Folders) {
            roots.push_back(folder.string());
        }
        try {
            records->Flush();
            listing.Forgotten = records->ForgetMissingUnder(roots, request.Subfolders, listed);
        } catch (const ScanStoreError& error) {
            // A database that refuses changes keeps its stale records; the frames are scanned all the same.
            listing.StoreError = error.what();
        }
    }
    for (const auto& path : request.Shown) {
        std::error_code error;
        if (!listed.contains(path) && !fs::exists(path, error)) {
            listing.Vanished.push_back(path);
        }
    }
    return listing;
}

FrameScan::Result FolderScan::Scan(const FrameScan::Options& options, ScanRecords* records, bool afresh,
                                   const NumberCulture& culture, const FrameScan::ReportProgress& report,
                                   std::stop_token stop) {
    FrameScan::LookUpFrame lookUp;
    if (records != nullptr) {
        // The frames are looked up together first, much sooner than one by one; the scan then asks for each file
        // once. A scan afresh reads every frame and stores it again.
        // Without metrics, a stored header is as good as a measured record.
        const bool measured = options.Metrics;
        auto answers =
            afresh ? std::make_shared<Answers>() : LookUpInParts(*records, options.Inputs, measured, stop);
        lookUp = [records, afresh, answers, measured](const fs::path& path) {
            const auto answer = answers->find(path.string());
            FrameScan::Lookup found =
                answer != answers->end() ? std::exchange(answer->second, {}) : records->LookUp(path, measured);
            if (afresh) {
                found.Stored.reset();
            }
            if (found.Stored) {
                BatchTargetGuess::NameFrame(*found.Stored);
            }
            return found;
        };
    }
    // Targets are named on the workers (stored frames in parallel, as they are looked up): guessing them from
    // paths is the costliest part of making a row.
    const FrameScan scan(std::move(lookUp), culture);
    return scan.Run(
        options,
        [&report](FrameScan::Progress progress) {
            if (progress.Kind != FrameScan::Outcome::Stored) {
                BatchTargetGuess::NameFrame(progress.Record);
            }
            if (report) {
                report(std::move(progress));
            }
        },
        stop);
}

bool FolderScan::InRejectedSubfolder(std::string_view subfolder, const fs::path& root, const fs::path& file) {
    const fs::path folder = file.parent_path();
    if (subfolder.empty() || !PathComparer::IsUnder(folder.string(), root.string())) {
        return false;
    }
    const fs::path relative = folder.lexically_relative(root);
    if (relative.empty() || relative == ".") {
        return false;
    }
    const std::string name = TargetText::Lower(subfolder);
    return std::any_of(relative.begin(), relative.end(),
                       [&](const fs::path& part) { return TargetText::Lower(part.string()) == name; });
}

} // namespace halvorn
