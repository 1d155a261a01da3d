// Outputs that would write over the tool's own inputs or over one another.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pravex {

// A file that an option names: the option as a refusal names it ("-o",
// "--rounds") and the name given; an empty name is an option not given.
struct NamedFile {
    std::string option;
    std::string path;
    // An output that rewrites the input it was read from loses nothing (a
    // scenario read, changed by the options and saved back): it may name an
    // input's file, never another output's.
    bool mayRewriteInput = false;
};

// The refusal of the first output that names the same file as an input or
// as an output before it, or nothing:
//   "-o names the input file r.csv"
//   "--herds-out names the same file as -o: x"
// (the earlier file by the name it was given). The same file is the same
// regular file, by device and inode, whatever the links and spellings that
// reach it; a name not there yet is the same name in the same folder (x,
// ./x, dir/../x). What is written in place never clashes: a device, a FIFO,
// a descriptor of this process named as /dev/stdout names it. An input
// named by a descriptor (/dev/stdin) is the file that descriptor reads.
std::optional<std::string> OutputClash(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs);

}  // namespace pravex
