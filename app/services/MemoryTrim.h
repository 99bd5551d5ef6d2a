#pragma once

#include <chrono>
#include <functional>

namespace halvorn::app {

// Gives memory back to the operating system after heavy work (a scan, a stack, a closed tool window): freed
// pages of the heap otherwise stay with the process. At most one trim is pending; a newer request replaces it.
class MemoryTrim {
public:
    // Trims once after the delay, on a background thread, when there is no condition or the condition still
    // holds then; cancels the trim asked for before. Called from the UI thread. An error thrown by the condition
    // or the trim goes to the crash reports as a failed background task.
    static void Soon(std::function<bool()> condition, std::chrono::milliseconds delay);

    // Trims now, on the calling thread, which it blocks while the heap gives its free pages back.
    static void Now();
};

} // namespace halvorn::app
