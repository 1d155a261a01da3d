// A folder that does not answer, as an unreachable network share does: while
// a BlockingFolder lives, every look at a path inside it from this process
// (its status, an access check, a link read, opening it or a file in it, by
// any thread) is recorded and waits, until Release() or until the watchdog
// lets the looks through after kWatchdogMs, so that a test of code that
// looks cannot hang.
//
// It works by defining the C library's file functions in the test program,
// which then stand in for them in Qt's libraries as well (each passes the
// call on to the C library's own).
#pragma once

#include <QString>
#include <QStringList>

namespace pravex::guitest {

class BlockingFolder {
public:
    static constexpr int kWatchdogMs = 2000;

    explicit BlockingFolder(const QString& folder);
    ~BlockingFolder();
    BlockingFolder(const BlockingFolder&) = delete;
    BlockingFolder& operator=(const BlockingFolder&) = delete;

    // Lets every look through from now on; they are still recorded.
    void Release();
    // The paths looked at so far, each once, in the order of the first look.
    QStringList Touched() const;
};

}  // namespace pravex::guitest
