#pragma once

namespace halvorn::app {

class FrameRow;

// Where frame rows ask for their thumbnail and star-profile pictures. The loader answers later, on the UI thread,
// through FrameRow::SetImages; a row asks again only after that answer (or after the loader released its picture).
class FrameImageSource {
public:
    virtual ~FrameImageSource() = default;
    virtual void Request(FrameRow& row) = 0;
};

} // namespace halvorn::app
