/*
 * Carries a row's request through three steps: Request queues a copy of the row's data on the UI
 * thread, WorkOnce draws it on a worker, and ApplyFinished hands the pictures over when the
 * collector timer ticks. m_lock guards the queue and the look, m_cacheLock the curves and windows,
 * and the two are never held together. The held lists and m_counts have no lock, because they
 * belong to the UI thread. Generation numbers and the stretch reference travel with a drawing, so
 * one made before a change is recognised and dropped or drawn again.
 */
#include "viewmodels/common/FrameImages.h"

#include "decoders/PictureFiles.h"
#include "display/Preview.h"
#include "measure/FrameResult.h"
#include "measure/StarProfile.h"
#include "services/NightVision.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/ScreenPictures.h"

#include <algorithm>
#include <exception>

namespace halvorn::app {

namespace {

constexpr auto CollectEvery = std::chrono::milliseconds(20);
constexpr double TrailThreshold = 0.15;
constexpr int ProfileHalfSize = 10;
constexpr int ProfileFactor = 5;
constexpr int ProfileStars = 300;

} // namespace

FrameImages::FrameImages(ViewModelServices services, const NightVision& night, int workers)
    : m_services(services), m_night(night), m_collector(services.Timers.Make()) {
    // The threads start after the members they use are built, since Run looks at the queue at
    // once.
    for (int i = 0; i < workers; ++i) {
        m_workers.emplace_back([this](std::stop_token stop) { Run(stop); });
    }
}

// Every worker is asked to stop before the first join, so their last drawings end side by side;
// stopping and joining one thread at a time would add those waits up.
FrameImages::~FrameImages() {
    for (auto& worker : m_workers) {
        worker.request_stop();
    }
    m_workers.clear(); // joins; a drawing in progress finishes first
}

// hardware_concurrency may return 0 for "unknown", which counts as 1. One processor gives 0 and is
// raised to 2, 12 give 3, and 32 give 8, cut to 4.
int FrameImages::DefaultWorkers() {
    const auto processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(processors / 4, 2, 4);
}

void FrameImages::Run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        {
            std::unique_lock lock(m_lock);
            // False means a stop was asked for while nothing waited. The lock is let go before
            // WorkOnce, so another worker may take the item first; WorkOnce therefore tests the
            // queue again itself.
            if (!m_wake.wait(lock, stop, [this] { return !m_queue.empty(); })) {
                return;
            }
        }
        WorkOnce();
    }
}

// A row is waiting or being drawn at most once: a request for one in flight returns, and one
// already waiting moves to the back of the queue, which is the end drawn next.
void FrameImages::Request(FrameRow& row) {
    if (row.Result().Error) {
        return;
    }
    bool detail = false;
    {
        std::lock_guard lock(m_lock);
        detail = m_detail;
    }
    // The session's window has to be stored before a worker can take the item, because Draw falls
    // back to the frame's own window when it finds none.
    if (detail) {
        EnsureWindow(row);
    }
    std::vector<FrameRow*> dropped;
    {
        std::lock_guard lock(m_lock);
        if (m_inFlight.contains(&row)) {
            return;
        }
        if (m_queued.contains(&row)) {
            const auto at = std::find_if(m_queue.begin(), m_queue.end(), [&](const Item& i) { return i.Row == &row; });
            Item item = std::move(*at);
            m_queue.erase(at);
            m_queue.push_back(std::move(item));
            return;
        }
        const FrameResult& result = row.Result();
        m_queue.push_back(
            {&row, &row, std::make_shared<const Frame>(Frame{result.Path, result.Stars, row.SessionKey()})});
        m_queued.insert(&row);
        // The 161st item pushes out the front one, the oldest. The pointer kept for it comes from
        // Alive and is null when the row is already destroyed, while m_queued is keyed by the
        // plain address.
        while (m_queue.size() > MaxQueued) {
            dropped.push_back(m_queue.front().Alive.data());
            m_queued.erase(m_queue.front().Row);
            m_queue.pop_front();
        }
    }
    m_counts.Dropped += static_cast<int>(dropped.size());
    // Rows are told after m_lock is released, so nothing they do in answer can meet it held; a new
    // Request would need that same lock.
    for (FrameRow* gone : dropped) {
        if (gone != nullptr) {
            gone->ForgetRequest();
        }
    }
    m_wake.notify_one();
    // The timer runs while something is queued or in flight; ApplyFinished stops it, and the next
    // request starts it again here.
    if (!m_collector->IsActive()) {
        m_collector->Start(CollectEvery, true, [this] { ApplyFinished(); });
    }
}

bool FrameImages::WorkOnce() {
    Item item;
    bool detail = false;
    std::optional<std::string> reference;
    int clearGeneration = 0;
    int pictureGeneration = 0;
    {
        std::lock_guard lock(m_lock);
        if (m_queue.empty()) {
            return false;
        }
        item = std::move(m_queue.back());
        m_queue.pop_back();
        m_queued.erase(item.Row);
        m_inFlight.insert(item.Row);
        // Read under the same lock as the item and the look, so the numbers describe exactly what
        // Draw is given. A change made during the drawing raises the member and shows later as a
        // mismatch.
        clearGeneration = m_clearGeneration;
        pictureGeneration = m_pictureGeneration;
        detail = m_detail;
        reference = ReferenceFor(item.Source->Session);
    }
    Finished finished = Draw(item, detail, reference);
    finished.Reference = std::move(reference);
    finished.ClearGeneration = clearGeneration;
    finished.PictureGeneration = pictureGeneration;
    // The row stays in m_inFlight until ApplyFinished collects this result; taking it out here
    // would let a second request queue the same drawing while the first waits to be handed over.
    std::lock_guard lock(m_lock);
    m_finished.push_back(std::move(finished));
    return true;
}

// The caller must hold m_lock. References switched off and a session without an entry give the
// same answer, and the frame then uses its own stretch.
std::optional<std::string> FrameImages::ReferenceFor(const std::string& session) const {
    if (!m_references) {
        return std::nullopt;
    }
    const auto found = m_references->find(session);
    return found == m_references->end() ? std::nullopt : std::optional(found->second);
}

FrameImages::Finished FrameImages::Draw(const Item& item, bool detail,
                                        const std::optional<std::string>& reference) const {
    Finished finished{.Work = item};
    const Frame& result = *item.Source;
    try {
        const FitsImage image = PictureFiles::Read(result.Path);
        // The reference frame itself gets no curve from the cache: its image is already in hand,
        // and its own stretch serves.
        const std::optional<Stretch::Curve> curve =
            reference && *reference != result.Path ? CurveOf(*reference) : std::nullopt;
        if (detail) {
            std::optional<Preview::Corner> window;
            {
                std::lock_guard lock(m_cacheLock);
                if (const auto found = m_windows.find(result.Session); found != m_windows.end()) {
                    window = found->second;
                }
            }
            if (!window) {
                window = Preview::DetailWindow(result.Stars, image.Width, image.Height, ThumbnailWidth, DetailHeight);
            }
            const auto crop = Preview::Crop(image, window->X, window->Y, ThumbnailWidth, DetailHeight,
                                            curve ? *curve
                                                  : Preview::Curve(image, ThumbnailWidth, StretchSetting::AutoStrength,
                                                                   StretchSetting::AutoBlack, 1));
            finished.Thumbnail = ScreenBitmap(crop, m_night);
        } else {
            finished.Thumbnail =
                ScreenBitmap(Preview::Render(image, {}, ThumbnailWidth, TrailThreshold, StretchSetting::AutoStrength,
                                             StretchSetting::AutoBlack, false, true, curve),
                             m_night);
        }
        if (!result.Stars.empty()) {
            const auto profile = StarProfile::Stack(image, result.Stars, ProfileHalfSize, ProfileFactor, ProfileStars);
            if (profile.Count > 0) {
                finished.Profile = ScreenBitmap(profile.Picture, m_night);
            }
        }
    } catch (const std::exception&) {
        // A frame that cannot be read or drawn gets whatever was made (maybe nothing) and is not asked for again
        // until its pictures are released.
    }
    return finished;
}

// m_cacheLock covers just finding or making the entry; the slow file read happens outside it, so
// workers on other sessions go on. The shared pointer keeps the entry alive if Clear empties the
// map meanwhile.
std::optional<Stretch::Curve> FrameImages::CurveOf(const std::string& path) const {
    std::shared_ptr<CurveEntry> entry;
    {
        std::lock_guard lock(m_cacheLock);
        auto& slot = m_curves[path];
        if (!slot) {
            slot = std::make_shared<CurveEntry>();
        }
        entry = slot;
    }
    // One computation even when several workers ask at once; the others wait for it.
    std::call_once(entry->Once, [&] {
        // Caught inside the call, so the flag counts as done. An exception leaving call_once would
        // make the next caller read the bad file again.
        try {
            entry->Curve = Preview::Curve(PictureFiles::Read(path), ThumbnailWidth, StretchSetting::AutoStrength,
                                          StretchSetting::AutoBlack, 1);
        } catch (const std::exception&) {
            // An unreadable reference gives no curve: its session's frames use their own stretch.
        }
    });
    return entry->Curve;
}

// The first requested frame of a session with stars and a width fixes the window; later frames
// find the key and leave it alone.
void FrameImages::EnsureWindow(const FrameRow& row) {
    const FrameResult& result = row.Result();
    const std::string key = row.SessionKey();
    std::lock_guard lock(m_cacheLock);
    if (m_windows.contains(key) || result.Stars.empty() || result.Width <= 0) {
        return; // a frame without stars uses its own window
    }
    m_windows.emplace(key,
                      Preview::DetailWindow(result.Stars, result.Width, result.Height, ThumbnailWidth, DetailHeight));
}

void FrameImages::ApplyFinished() {
    std::vector<Finished> finished;
    std::vector<bool> stale; // drawn with a stretch reference its session no longer has
    bool idle = false;
    int clearGeneration = 0;
    int pictureGeneration = 0;
    {
        std::lock_guard lock(m_lock);
        finished.swap(m_finished);
        for (const auto& done : finished) {
            m_inFlight.erase(done.Work.Row);
            // Compared for each result rather than through a generation number, so a new reference
            // for one session does not cause the frames of the others to be drawn again.
            stale.push_back(ReferenceFor(done.Work.Source->Session) != done.Reference);
        }
        idle = m_queue.empty() && m_inFlight.empty();
        clearGeneration = m_clearGeneration;
        pictureGeneration = m_pictureGeneration;
    }
    // Must come before the loop below: a redraw queued there starts the timer again, and stopping
    // afterwards would leave that drawing uncollected.
    if (idle) {
        m_collector->Stop();
    }
    for (std::size_t i = 0; i < finished.size(); ++i) {
        Finished& done = finished[i];
        FrameRow* row = done.Work.Alive.data();
        if (row == nullptr || done.ClearGeneration != clearGeneration) {
            ++m_counts.Dropped;
            continue;
        }
        if (done.PictureGeneration != pictureGeneration || stale[i]) {
            // The look changed while it was drawn: draw it again with the new one.
            row->ForgetRequest();
            // The row left m_inFlight above; otherwise this request would return without queueing
            // anything.
            Request(*row);
            continue;
        }
        // Asked before the move, which may leave the picture empty.
        const bool hasProfile = !done.Profile.isNull();
        row->SetImages(std::move(done.Thumbnail), std::move(done.Profile), true);
        ++m_counts.Loaded;
        Hold(m_thumbnails, m_thumbnailPlaces, row, MaxThumbnails, true);
        if (hasProfile) {
            Hold(m_profiles, m_profilePlaces, row, MaxProfiles, false);
        }
    }
}

// The map leads from a row to its node in the list, and list iterators stay valid while other
// nodes come and go. A row already held moves to the back, so the front is always the least
// recently finished.
void FrameImages::Hold(Held& list, std::unordered_map<FrameRow*, Held::iterator>& places, FrameRow* row,
                       std::size_t limit, bool thumbnails) {
    if (const auto found = places.find(row); found != places.end()) {
        list.erase(found->second);
    }
    list.push_back(row);
    places[row] = std::prev(list.end());
    while (list.size() > limit) {
        FrameRow* oldest = list.front().data();
        // A destroyed row's pointer reads null, so its map entry is found by its iterator instead
        // of its address. This has to happen before pop_front, which makes that iterator invalid.
        for (auto at = places.begin(); at != places.end(); ++at) {
            if (at->second == list.begin()) {
                places.erase(at);
                break;
            }
        }
        list.pop_front();
        if (oldest == nullptr) {
            continue; // the row is gone already
        }
        if (thumbnails) {
            oldest->ReleaseThumbnail();
            ++m_counts.Released;
        } else {
            oldest->ReleaseProfile();
        }
    }
}

void FrameImages::ReleaseThumbnailOf(FrameRow* row) {
    const auto found = m_thumbnailPlaces.find(row);
    if (found == m_thumbnailPlaces.end()) {
        return;
    }
    FrameRow* alive = found->second->data();
    m_thumbnails.erase(found->second);
    m_thumbnailPlaces.erase(found);
    if (alive != nullptr) {
        alive->ReleaseThumbnail();
        ++m_counts.Released;
    }
}

void FrameImages::SetStretchReferences(std::optional<std::map<std::string, std::string>> references) {
    std::optional<std::map<std::string, std::string>> old;
    {
        std::lock_guard lock(m_lock);
        old = std::move(m_references);
        m_references = std::move(references);
    }
    const auto referenceIn = [](const std::optional<std::map<std::string, std::string>>& table,
                                const std::string& key) -> std::optional<std::string> {
        if (!table) {
            return std::nullopt;
        }
        const auto found = table->find(key);
        return found == table->end() ? std::nullopt : std::optional(found->second);
    };
    std::vector<FrameRow*> changed;
    // m_references is read without the lock because only this method writes it, on this same
    // thread. The rows are gathered first, since ReleaseThumbnailOf removes nodes from the list
    // walked here.
    for (const auto& held : m_thumbnails) {
        if (FrameRow* row = held.data(); row != nullptr) {
            const std::string key = row->SessionKey();
            if (referenceIn(old, key) != referenceIn(m_references, key)) {
                changed.push_back(row);
            }
        }
    }
    for (FrameRow* row : changed) {
        ReleaseThumbnailOf(row);
    }
}

void FrameImages::SetDetail(bool on) {
    {
        std::lock_guard lock(m_lock);
        if (m_detail == on) {
            return;
        }
        m_detail = on;
        // Drawings in progress are caught by this number and done again. Waiting items need no
        // change, as WorkOnce reads m_detail when it takes them.
        ++m_pictureGeneration;
    }
    for (const auto& held : m_thumbnails) {
        if (FrameRow* row = held.data(); row != nullptr) {
            row->ReleaseThumbnail();
            ++m_counts.Released;
        }
    }
    m_thumbnails.clear();
    m_thumbnailPlaces.clear();
}

void FrameImages::Clear() {
    std::vector<QPointer<FrameRow>> waiting;
    {
        std::lock_guard lock(m_lock);
        for (const auto& item : m_queue) {
            waiting.push_back(item.Alive);
        }
        m_queue.clear();
        m_queued.clear();
        // A drawing in progress cannot be taken back; it keeps the old number, and ApplyFinished
        // counts it as dropped.
        ++m_clearGeneration;
    }
    for (const auto& row : waiting) {
        if (row) {
            row->ForgetRequest();
        }
    }
    m_thumbnails.clear();
    m_thumbnailPlaces.clear();
    m_profiles.clear();
    m_profilePlaces.clear();
    std::lock_guard lock(m_cacheLock);
    m_curves.clear();
    m_windows.clear();
}

// Called on the UI thread, so m_counts is copied without the lock; the sizes of the queue and the
// in-flight set need it because workers change them.
FrameImages::Counts FrameImages::Counted() const {
    Counts counts = m_counts;
    std::lock_guard lock(m_lock);
    counts.Queued = m_queue.size();
    counts.InFlight = m_inFlight.size();
    counts.HeldThumbnails = m_thumbnails.size();
    counts.HeldProfiles = m_profiles.size();
    return counts;
}

} // namespace halvorn::app
