#pragma once

namespace halvorn {

// Gives memory freed by finished frames back to the system between frames, for one stack: an allocator trim, run
// less often (at most every fourth frame) when it is slow. Each stack keeps its own pace.
class FreedMemory {
public:
    // Called once per frame; trims when the pace says so.
    void LetGo();

private:
    int m_sinceTrim = 0;
    int m_interval = 1;
};

} // namespace halvorn
