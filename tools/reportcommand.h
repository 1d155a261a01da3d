// pravex-report's whole run, apart from main so that a fuzzer can drive it
// with command lines of its own.
#pragma once

namespace pravex {

// Reads the command line (argv[0] the program's name), writes the report or
// the table to standard output or the -o file, messages to standard error;
// the exit status: 0 written, 1 a consistency check or a file error, 2 a
// usage error.
int RunReportCommand(int argc, char** argv);

}  // namespace pravex
