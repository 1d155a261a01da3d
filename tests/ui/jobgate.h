// What the tests of the windows' computations share: a gate that holds a
// job at a progress report, and a count of a widget's paints.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <mutex>

#include "report/engine/fastreport.h"

namespace pravex::guitest {

// What a gate and a latch share: the job's thread held until released, and
// whether it was held off the window's thread.
class HeldJob {
public:
    void Release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    bool OffTheWindowsThread()
    {
        std::lock_guard lock(mutex_);
        return offWindowsThread_;
    }

protected:
    // On the job's thread, with the lock taken: tells the waiter and waits
    // for the release.
    void HoldHere(std::unique_lock<std::mutex>& lock)
    {
        held_ = true;
        offWindowsThread_ = QThread::currentThread() != QCoreApplication::instance()->thread();
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
    }
    // Waits (with no time bound) until the job is held.
    void WaitHeld(std::unique_lock<std::mutex>& lock)
    {
        changed_.wait(lock, [this] { return held_; });
    }

    std::mutex mutex_;
    bool held_ = false;

private:
    std::condition_variable changed_;
    bool released_ = false, offWindowsThread_ = false;
};

// Holds a report at its first progress report that names a row (the
// engine looks at its cancel flag right after), until released.
class ReportGate : public HeldJob {
public:
    void Hold(const pravex::ReportProgress& p)
    {
        std::unique_lock lock(mutex_);
        if (held_ || p.rowsDone == 0) return;
        progress_ = p;
        HoldHere(lock);
    }
    // Waits (with no time bound) until the report is held.
    pravex::ReportProgress Held()
    {
        std::unique_lock lock(mutex_);
        WaitHeld(lock);
        return progress_;
    }

private:
    pravex::ReportProgress progress_;
};

// Holds a job at its first call once armed, until released; the calls
// before Arm and after Release pass.
class Latch : public HeldJob {
public:
    void Arm()
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
    }
    void Hold()
    {
        std::unique_lock lock(mutex_);
        if (!armed_ || held_) return;
        HoldHere(lock);
    }
    // Waits (with no time bound) until the job is held.
    void Held()
    {
        std::unique_lock lock(mutex_);
        WaitHeld(lock);
    }

private:
    bool armed_ = false;
};

// Counts the paint events of the widgets it filters.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

}  // namespace pravex::guitest
