// The one run control: a cancel flag that may be absent, progress that may
// have no listener.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "cpus/parallel.h"
#include "cpus/runcontrol.h"

namespace {

using pravex::RunControl;

TEST(RunControl, CancelledOnlyOnceTheCallersFlagIsSet)
{
    RunControl control;
    EXPECT_FALSE(pravex::Cancelled(control));  // no flag: never cancelled
    std::atomic<bool> flag{false};
    control.cancel = &flag;
    EXPECT_FALSE(pravex::Cancelled(control));
    flag = true;
    EXPECT_TRUE(pravex::Cancelled(control));
}

TEST(RunControl, ProgressReachesTheListenerIfAny)
{
    RunControl control;
    pravex::TellProgress(control, 1, 2);  // nobody listens: nothing happens
    std::vector<std::pair<std::int64_t, std::int64_t>> told;
    control.progress = [&told](std::int64_t done, std::int64_t total) { told.emplace_back(done, total); };
    pravex::TellProgress(control, 1, 4);
    pravex::TellProgress(control, 3, 4);
    EXPECT_EQ(told, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 4}, {3, 4}}));
}

// The loop stops taking work once the control is cancelled: with the flag
// set by the first call, on one thread, no other call is made.
TEST(RunControl, TheParallelLoopStopsAtTheCancel)
{
    std::atomic<bool> flag{false};
    RunControl control;
    control.cancel = &flag;
    std::vector<std::int64_t> done;
    pravex::ForEachIndex(
        100, 1,
        [&](std::int64_t i) {
            done.push_back(i);
            flag = true;
        },
        [&] { return pravex::Cancelled(control); });
    EXPECT_EQ(done, std::vector<std::int64_t>{0});
}

}  // namespace
