#include "toolcall.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <future>
#include <iostream>
#include <sstream>
#include <thread>

#define R_NO_REMAP
#include <R_ext/Utils.h>
#include <Rinternals.h>

namespace pravex::r {

namespace {

// The tools' exit statuses.
constexpr int kExitAnswer = 0, kExitFailed = 1, kExitRefused = 2, kExitNone = 3;

// Whole doubles up to here print in whole digits; past it the shortest form
// is shorter and reads back the same.
constexpr double kLargestWholeText = 1e15;

void CheckInterrupt(void*) { R_CheckUserInterrupt(); }

// Whether R has an interrupt pending, taken without leaving this frame.
bool Interrupted() { return R_ToplevelExec(CheckInterrupt, nullptr) == FALSE; }

}  // namespace

RowAnswer ToolRow(const char* program, const std::vector<std::string>& words, const ToolBody& body)
{
    std::vector<std::string> line{program};
    line.insert(line.end(), words.begin(), words.end());
    line.insert(line.end(), {"--format", "csv"});
    std::vector<char*> argv;
    for (std::string& word : line) argv.push_back(word.data());
    argv.push_back(nullptr);
    RowAnswer answer;
    int status = kExitFailed;
    std::string said;
    try {
        said = CapturingStandardError([&] { status = body(static_cast<int>(line.size()), argv.data(), answer); });
    } catch (const std::exception& e) {
        answer.status = RowStatus::Failed;
        answer.message = e.what();
        return answer;
    }
    switch (status) {
    case kCancelled: answer.status = RowStatus::Cancelled; break;
    case kExitAnswer: answer.status = RowStatus::Answer; break;
    case kExitNone: answer.status = RowStatus::None; break;
    case kExitRefused: answer.status = RowStatus::Refused; break;
    default: answer.status = RowStatus::Failed; break;
    }
    if (answer.status == RowStatus::Refused || answer.status == RowStatus::Failed)
        answer.message = RefusalOf(said, program);
    else
        answer.notes = said;
    return answer;
}

std::string NumberText(double value)
{
    char text[64];
    std::to_chars_result r{};
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < kLargestWholeText)
        r = std::to_chars(text, text + sizeof text, static_cast<long long>(value));
    else
        r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

std::string CapturingStandardError(const std::function<void()>& run)
{
    // One stream kept for the rows: making one a row costs a locale's set-up.
    thread_local std::ostringstream captured;
    captured.str({});
    std::streambuf* const was = std::cerr.rdbuf(captured.rdbuf());
    try {
        run();
    } catch (...) {
        std::cerr.rdbuf(was);
        throw;
    }
    std::cerr.rdbuf(was);
    return captured.str();
}

std::string RefusalOf(const std::string& standardError, const char* program)
{
    std::string message = standardError;
    while (!message.empty() && message.back() == '\n') message.pop_back();
    const std::string prefix = std::string(program) + ": ";
    const std::string suffix = std::string(" (see ") + program + " --help)";
    if (message.rfind(prefix, 0) == 0) message.erase(0, prefix.size());
    if (message.size() >= suffix.size() && message.compare(message.size() - suffix.size(), suffix.size(), suffix) == 0)
        message.erase(message.size() - suffix.size());
    return message;
}

void RunInterruptibly(const std::function<void(const std::atomic<bool>& cancel)>& work)
{
    std::atomic<bool> cancel{false};
    std::packaged_task<void()> task([&] { work(cancel); });
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    bool interrupted = false;
    while (done.wait_for(std::chrono::milliseconds(kPollMilliseconds)) != std::future_status::ready) {
        if (!interrupted && Interrupted()) {
            interrupted = true;
            cancel = true;
        }
    }
    worker.join();
    if (interrupted) throw InterruptedError{};
    done.get();  // the worker's exception, here on R's thread
}

}  // namespace pravex::r
