// What the tests of the windows' computations share: a gate that holds a
// job at a progress report, and a count of a widget's paints.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <mutex>

#include "report/fast/fastreport.h"

namespace pravex::guitest {

// Holds a report at its first progress report that names a row (the
// engine looks at its cancel flag right after), until released.
class ReportGate {
public:
    void Hold(const pravex::ReportProgress& p)
    {
        std::unique_lock lock(mutex_);
        if (held_ || p.rowsDone == 0) return;
        held_ = true;
        progress_ = p;
        offWindowsThread_ = QThread::currentThread() != QCoreApplication::instance()->thread();
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
    }
    // Waits (with no time bound) until the report is held.
    pravex::ReportProgress Held()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return held_; });
        return progress_;
    }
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

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false, released_ = false, offWindowsThread_ = false;
    pravex::ReportProgress progress_;
};

// Holds a job at its first call once armed, until released; the calls
// before Arm and after Release pass.
class Latch {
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
        held_ = true;
        offWindowsThread_ = QThread::currentThread() != QCoreApplication::instance()->thread();
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
    }
    // Waits (with no time bound) until the job is held.
    void Held()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return held_; });
    }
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

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false, held_ = false, released_ = false, offWindowsThread_ = false;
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
