// What the R functions share: a row's arguments and answer, the report's
// tool run in the process on option words built from R's values (the other
// rows are read by their forms, formrows.cpp), rows run on a worker thread
// that R's interrupt stops, and the tools' CSV read back as R columns.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pravex::r {

// How one row's run ended: as the tool's exit statuses, or cancelled.
enum class RowStatus { Answer, None, Refused, Failed, Cancelled };

struct RowAnswer {
    RowStatus status = RowStatus::Answer;
    std::string csv;      // the answer as the tool's --format csv writes it
    std::string herds;    // the register's per-herd table (--herds-out)
    std::string message;  // a refusal or failure, without the program's name
    std::string notes;    // what the tool noted on standard error beside an answer
    // Values the tool chose where an option was left out (its defaults that
    // depend on other options), by the R argument's name.
    std::vector<std::pair<std::string, std::string>> used;
    // The row's computation when it may run beside other rows' (it writes
    // nothing on standard error), left for later; `alone` false: beside
    // others, on one thread of its own.
    std::function<void(RowAnswer& answer, const std::atomic<bool>& cancel, bool alone)> later;
};

// One argument of a row: its form's key (the tool's option name, "cut-point")
// and its value as text; a logical is a flag, given when TRUE.
struct RowEntry {
    std::string key;
    std::string text;
    bool flag = false;
};
using RowEntries = std::vector<RowEntry>;

// One row's run on its arguments (those left at NA left out).
using RowRun = std::function<RowAnswer(const RowEntries& entries, const std::atomic<bool>& cancel)>;

// What a row's run gives back when its cancel flag stopped it.
inline constexpr int kCancelled = -1;

// A tool's run on argc, argv: its exit status (or kCancelled), its CSV put
// into the answer.
using ToolBody = std::function<int(int argc, char** argv, RowAnswer& answer)>;

// One row: the program's name, `words` and "--format csv" as its command
// line, what it writes on standard error taken as its refusal or its notes.
RowAnswer ToolRow(const char* program, const std::vector<std::string>& words, const ToolBody& body);

// A double as the fields read it: whole values in whole digits (1e5 is
// "100000", which whole-number options take), any other as its shortest
// round-trip decimal (0.35 is "0.35", never 0.34999999999999998).
std::string NumberText(double value);

// What the tool writes on standard error while `run` runs, and whatever it
// returns: refusals are written there, not thrown.
std::string CapturingStandardError(const std::function<void()>& run);

// The tool's refusal "prog: MESSAGE (see prog --help)" as MESSAGE.
std::string RefusalOf(const std::string& standardError, const char* program);

// Runs `work` on a worker thread while this (R's) thread looks at R's
// interrupt every kPollMilliseconds; on an interrupt the cancel flag is set,
// the worker joined and R's interrupt raised. `work` never calls R.
void RunInterruptibly(const std::function<void(const std::atomic<bool>& cancel)>& work);

inline constexpr int kPollMilliseconds = 100;

// Thrown by RunInterruptibly once the worker has stopped after R's interrupt.
struct InterruptedError {};

}  // namespace pravex::r
