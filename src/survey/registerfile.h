// A herd register as a CSV file (read as csv/csv.h reads every CSV file): a
// header naming the columns, then one herd a record, at most kMaxHerds. The
// column herd_size is needed (a whole number, 1 to 1,000,000); herd_id is
// optional (else the herd's number from 1, the header not counted); every
// other column is kept as written, for the per-herd output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "csv/csv.h"

namespace pravex::survey {

struct HerdRegister {
    std::vector<std::string> ids;      // as written, or the herd's number
    std::vector<std::int32_t> sizes;
    std::vector<std::string> keptHeader;            // the other columns' names as written
    std::vector<std::vector<std::string>> kept;     // per herd, as written
};

// "line 7: herd_size \"abc\" is not a whole number", "no herd_size column", ...;
// or the file's own error ("No such file or directory").
using RegisterError = csv::CsvError;

// The register in the text; throws RegisterError. The limits' record count
// is capped at kMaxHerds.
HerdRegister ParseRegister(std::string_view text, const csv::Limits& limits = {});
// The register in the file; throws RegisterError. A window, which must not
// wait for a FIFO's writer, refuses pipes.
HerdRegister ReadRegister(const std::string& path, const csv::Limits& limits = {}, PipeRule pipes = PipeRule::Read);

}  // namespace pravex::survey
