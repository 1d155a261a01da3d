// The threads that run the windows' computations (Crunch's report, the
// Design and Chart windows' searches), apart from Qt's global pool.
//
// Qt draws some fills and converts images on its global pool and waits for
// them on the window's thread. A process started on one CPU has a global
// pool of one thread; a computation running there would hold it for its
// whole run, and every paint (the progress box's first) would wait for it:
// the box would stay an unpainted frame, deaf to Cancel and Escape, until
// the computation ended.
#pragma once

class QThreadPool;

namespace pravex {

// Computations that run at once: a report, a search and its superseded runs
// still stopping, the open charts; more wait their turn.
inline constexpr int kJobPoolThreads = 8;
// How long the program's end waits for the pool's threads to stop: a thread
// that painted (a print preview's layout) holds font caches of its own that
// are freed only when it ends. A job still running then is left behind.
inline constexpr int kJobPoolExitWaitMs = 2000;

QThreadPool& JobPool();

}  // namespace pravex
