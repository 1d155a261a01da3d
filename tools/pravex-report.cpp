// pravex-report: the Pravex report for scripts and batch work.
#include "tools/reportcommand.h"

int main(int argc, char** argv) { return pravex::RunReportCommand(argc, argv); }
