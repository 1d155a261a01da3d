// A herd register as a CSV file: a header line naming the columns, one herd
// a line. The column herd_size is needed (a whole number, 1 to 1,000,000);
// herd_id is optional (else the herd's line number from 1, the header not
// counted); every other column is kept as written, for the per-herd output.
// Fields may be quoted ("a, b" with "" for a quote); line ends LF or CRLF;
// blank lines are skipped.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pravex::survey {

struct HerdRegister {
    std::vector<std::string> ids;      // as written, or the line number
    std::vector<std::int32_t> sizes;
    std::vector<std::string> keptHeader;            // the other columns' names as written
    std::vector<std::vector<std::string>> kept;     // per herd, as written
};

// "line 7: herd_size \"abc\" is not a whole number", "no herd_size column", ...
class RegisterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

HerdRegister ParseRegister(std::string_view text);

}  // namespace pravex::survey
