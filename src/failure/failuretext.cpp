#include "failure/failuretext.h"

#include <cstdio>
#include <new>

namespace pravex {

std::string FailureText(const std::exception& e)
{
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return kNotEnoughMemory;
    return e.what();
}

// Written with stdio: the message needs no memory of its own.
int GuardedMain(const char* program, int status, int (*run)(int, char**), int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: %s\n", program, kNotEnoughMemory);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
    }
    return status;
}

}  // namespace pravex
