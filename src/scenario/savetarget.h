// What a name to save to or load from stands for: the kind of file that
// stat() finds through its links, the name of the file a chain of symbolic
// links ends at, or a descriptor of this process reached through
// /proc/self/fd or /dev/fd (as /dev/stdout is).
#pragma once

#include <string>

#include "filekind/filekind.h"

namespace pravex {

struct SaveTarget {
    FileKind kind = FileKind::Missing;
    int error = 0;        // errno of a stat() that failed other than by a missing file
    int descriptor = -1;  // >= 0: the name is this process's descriptor
    std::string file;     // where a chain of links ends: the name to replace or create
};

SaveTarget FindSaveTarget(const std::string& path);

// The folder part of a name: "." for a bare name, "/" for one in the root.
std::string FolderOf(const std::string& path);

// The descriptor N that /proc/self/fd/N, /proc/thread-self/fd/N,
// /proc/PID/fd/N (this process's PID) or /dev/fd/N names; -1 for any other name.
int DescriptorOfName(const std::string& path);

}  // namespace pravex
