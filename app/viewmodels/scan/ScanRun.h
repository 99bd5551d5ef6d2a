#pragma once

#include "measure/FrameResult.h"
#include "workflow/FolderScan.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn::app {

// What a run's listing found (FolderScan::List).
using ScanListing = FolderScan::Listing;

// The state one scan run shares with its background work: its generation, its stop source, the queue of finished
// frames and the counters the workers raise. Each run has its own, so a run that outlives its cancellation (its
// workers finish the frames they started) can never change the next run's queue or counts. The queue and counters
// are safe from any thread; everything else is read on the UI thread.
class ScanRun {
public:
    struct Finished {
        FrameResult Result;
        bool FromStore = false;
    };

    ScanRun(int generation, bool metrics, bool bypassStore)
        : Generation(generation), Metrics(metrics), BypassStore(bypassStore) {}

    const int Generation;
    const bool Metrics;
    const bool BypassStore;
    std::stop_source Stop;

    // Called by the workers for every finished frame.
    void Push(FrameResult result, bool fromStore);
    // Takes finished frames in the order they came, at most the given number.
    std::vector<Finished> Take(std::size_t most);
    bool IsEmpty() const;
    // The scan database's refusal to store, kept once until the UI thread takes it.
    void NoteStoreError(const std::string& message);
    std::optional<std::string> TakeStoreError();

    std::size_t Processed() const { return m_processed.load(); }
    std::size_t Stored() const { return m_stored.load(); }

    // UI-thread state of the run.
    std::vector<std::filesystem::path> Folders;
    bool Subfolders = false;
    std::size_t Total = 0;
    std::size_t BaseCount = 0;
    int ResultsGeneration = 0; // the list the run's rows go into
    std::size_t Drained = 0;
    std::size_t SkippedCalibration = 0;
    std::size_t SkippedProducts = 0;
    std::size_t CopiesLeftOut = 0;
    std::size_t Removed = 0; // rows whose files vanished
    int Forgotten = 0;       // stored frames whose files are gone
    std::size_t ProcessedAtLastDrain = 0;
    std::size_t StoredAtLastDrain = 0;
    bool Listing = true;
    bool Finishing = false;

private:
    mutable std::mutex m_lock;
    std::deque<Finished> m_queue;
    std::optional<std::string> m_storeError;
    std::atomic<std::size_t> m_processed{0};
    std::atomic<std::size_t> m_stored{0};
};

} // namespace halvorn::app
