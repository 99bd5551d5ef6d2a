#pragma once

#include "display/Preview.h"
#include "display/Stretch.h"
#include "measure/Star.h"
#include "viewmodels/common/FrameImageSource.h"
#include "viewmodels/common/ViewModelServices.h"

#include <QImage>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace halvorn::app {

class FrameRow;
class NightVision;

// Draws, in the background, the small pictures the contact sheet and the list show for each row: a 220-pixel
// thumbnail (or, in detail mode, a 220 x 143 crop at full scale, the same place for every frame of a session) and
// the averaged star profile. The newest requests are drawn first; at most 160 wait (the oldest are dropped and
// ask again when drawn), 600 finished thumbnails and 3000 profile pictures are held, the least recently finished
// released first. With session stretch references every frame of a session shares its reference's curve.
//
// Requests, results and releases happen on the UI thread; 2 to 4 worker threads draw, and finished pictures are
// collected by a UI timer, so no worker ever waits on the UI thread. The workers are stopped and joined when the
// loader goes. With no workers, WorkOnce draws on the caller's thread.
class FrameImages final : public FrameImageSource {
public:
    static constexpr std::size_t MaxQueued = 160;
    static constexpr std::size_t MaxThumbnails = 600;
    static constexpr std::size_t MaxProfiles = 3000;
    static constexpr int ThumbnailWidth = 220;
    static constexpr int DetailHeight = 143;

    // What the loader holds, for the driver and the benchmark.
    struct Counts {
        std::size_t Queued = 0;
        std::size_t InFlight = 0;
        std::size_t HeldThumbnails = 0;
        std::size_t HeldProfiles = 0;
        int Loaded = 0;   // results given to rows
        int Dropped = 0;  // requests dropped from the full queue, and results that came too late
        int Released = 0; // thumbnails released to keep the limit or after a change of look
    };

    FrameImages(ViewModelServices services, const NightVision& night, int workers);
    ~FrameImages() override;
    FrameImages(const FrameImages&) = delete;
    FrameImages& operator=(const FrameImages&) = delete;

    // The processor count / 4, at least 2 and at most 4.
    static int DefaultWorkers();

    void Request(FrameRow& row) override;
    // Session key to the path of the session's reference frame; none: every frame its own stretch.
    void SetStretchReferences(std::optional<std::map<std::string, std::string>> references);
    void SetDetail(bool on);
    // Forgets every request, held picture, curve and window; pictures already on rows stay.
    void Clear();
    // Draws the newest waiting request; false when none waits. The workers run it in a loop.
    bool WorkOnce();
    // Gives finished pictures to their rows (the UI timer's tick).
    void ApplyFinished();
    Counts Counted() const;

private:
    // What a worker needs of a row, copied on the UI thread: the row's record may change while it draws.
    struct Frame {
        std::string Path;
        std::vector<Star> Stars;
        std::string Session;
    };
    struct Item {
        FrameRow* Row = nullptr;
        QPointer<FrameRow> Alive;
        std::shared_ptr<const Frame> Source;
    };
    struct Finished {
        Item Work;
        QImage Thumbnail{};
        QImage Profile{};
        std::optional<std::string> Reference{}; // the stretch reference it was drawn with
        int ClearGeneration = 0;
        int PictureGeneration = 0;
    };
    struct CurveEntry {
        std::once_flag Once;
        std::optional<Stretch::Curve> Curve;
    };
    using Held = std::list<QPointer<FrameRow>>;

    void Run(std::stop_token stop);
    Finished Draw(const Item& item, bool detail, const std::optional<std::string>& reference) const;
    std::optional<Stretch::Curve> CurveOf(const std::string& path) const;
    void EnsureWindow(const FrameRow& row);
    void Hold(Held& list, std::unordered_map<FrameRow*, Held::iterator>& places, FrameRow* row, std::size_t limit,
              bool thumbnails);
    void ReleaseThumbnailOf(FrameRow* row);
    std::optional<std::string> ReferenceFor(const std::string& session) const;

    ViewModelServices m_services;
    const NightVision& m_night;
    std::unique_ptr<UiTimer> m_collector;

    mutable std::mutex m_lock; // the queue, its set, the in-flight set, the finished list, the look
    std::condition_variable_any m_wake;
    std::deque<Item> m_queue;
    std::set<FrameRow*> m_queued;
    std::set<FrameRow*> m_inFlight;
    std::vector<Finished> m_finished;
    int m_clearGeneration = 0;
    int m_pictureGeneration = 0;
    bool m_detail = false;
    std::optional<std::map<std::string, std::string>> m_references;

    mutable std::mutex m_cacheLock; // the curves and detail windows
    mutable std::map<std::string, std::shared_ptr<CurveEntry>> m_curves;
    std::map<std::string, Preview::Corner> m_windows;

    Held m_thumbnails;
    std::unordered_map<FrameRow*, Held::iterator> m_thumbnailPlaces;
    Held m_profiles;
    std::unordered_map<FrameRow*, Held::iterator> m_profilePlaces;
    Counts m_counts;
    std::vector<std::jthread> m_workers; // last: joined before anything they use goes
};

} // namespace halvorn::app
