#pragma once

namespace halvorn {

class FitsImage;
class FrameResult;

// A judge that adds its verdict to a measured frame's record; the frame analysis calls it last. The scoring area
// provides the network scorer; the analysis itself knows nothing of networks.
class FrameScorer {
public:
    virtual ~FrameScorer() = default;
    virtual void ScoreFrame(const FitsImage& image, FrameResult& record) const = 0;
};

} // namespace halvorn
