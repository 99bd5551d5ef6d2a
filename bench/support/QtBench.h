#pragma once

#include "support/BenchTimes.h"

#include <QGuiApplication>

#include <cstdlib>
#include <functional>

namespace halvorn::bench {

// RunAndSummarise for benchmarks of the program's Qt side: under a QGuiApplication, on Qt's offscreen platform
// unless the caller chose one.
inline int RunWithQt(int argc, char** argv, const std::function<void()>& prepare,
                     const std::function<void(const BenchTimes&)>& summarise) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int qtArgc = 1; // Qt sees only the program's name: the options are the benchmark library's
    QGuiApplication application(qtArgc, argv);
    return RunAndSummarise(argc, argv, prepare, summarise);
}

} // namespace halvorn::bench
