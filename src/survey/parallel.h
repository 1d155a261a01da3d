// Work spread over threads for the survey's searches.
#pragma once

#include "cpus/cpus.h"
#include "cpus/parallel.h"

namespace pravex::survey {

// The threads asked for, or with 0 every CPU the process may run on.
inline unsigned ThreadsOf(unsigned asked) { return ToolThreads(asked); }

using pravex::ForEachIndex;

}  // namespace pravex::survey
