// How a caller steers a long computation: its threads, a cancel flag read
// between its steps, and its progress. One shape for every computation that
// runs on ForEachIndex's threads (the design search, the survey's).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace pravex {

struct RunControl {
    unsigned threads = 0;  // 0: every CPU the process may run on (ToolThreads)
    // Set by the caller (a window's worker when newer entries arrive); read
    // between steps, never written by the computation.
    const std::atomic<bool>* cancel = nullptr;
    // Work done of total, never decreasing; from any thread.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
};

// Whether the caller has asked the computation to stop.
inline bool Cancelled(const RunControl& control) { return control.cancel != nullptr && control.cancel->load(); }

// The progress to the caller, where it listens.
inline void TellProgress(const RunControl& control, std::int64_t done, std::int64_t total)
{
    if (control.progress) control.progress(done, total);
}

}  // namespace pravex
