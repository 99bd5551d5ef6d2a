#pragma once

namespace halvorn::app {

// The program's start and end. A start becomes the running program (it shows the window and, until it ends,
// takes the files and sign-in links of later starts) or, when the program already runs for this user, hands its
// files and link over and ends without a window.
class Program {
public:
    // The whole life of the process; its exit code.
    static int Main(int argc, char* argv[]);
};

} // namespace halvorn::app
