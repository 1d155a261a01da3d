#include "cpus/parallel.h"

namespace pravex {

void FirstFailure::Keep()
{
    const std::lock_guard<std::mutex> guard(lock_);
    if (!first_) first_ = std::current_exception();
    failed_.store(true, std::memory_order_release);
}

void FirstFailure::Rethrow() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    if (first_) std::rethrow_exception(first_);
}

}  // namespace pravex
