// libFuzzer target: the herd register's CSV reader on any bytes. It returns
// a register or refuses with its own error; a register holds at least one
// herd, every herd has an id, a size from 1 to 1,000,000 and one kept field
// per kept column; written back as a CSV (herd_id, herd_size, the kept
// columns as written) it reads back the same; within tight bounds the same
// herds are read, or none.
#include <cstdint>
#include <string>

#include "fuzzsupport.h"
#include "survey/registerfile.h"

namespace {

using namespace pravex::fuzz;
using namespace pravex::survey;

constexpr std::int32_t kLargestHerd = 1'000'000;

std::string Joined(const std::vector<std::string>& fields)
{
    std::string line;
    for (const std::string& field : fields) line += "," + field;
    return line;
}

// The register as a CSV that its reader reads back, ending in a column of
// its own so that no kept field ends the line.
std::string Written(const HerdRegister& reg)
{
    std::string text = "herd_id,herd_size" + Joined(reg.keptHeader) + ",end\n";
    for (std::size_t i = 0; i < reg.sizes.size(); ++i)
        text += reg.ids[i] + "," + std::to_string(reg.sizes[i]) + Joined(reg.kept[i]) + ",0\n";
    return text;
}

constexpr std::size_t kTightRecords = 3, kTightLineBytes = 40;

Tally readBack("texts read as registers and written back");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    HerdRegister reg;
    try {
        reg = ParseRegister(text);
    } catch (const RegisterError&) {
        return 0;
    }
    Require(!reg.sizes.empty(), "a register without herds");
    Require(reg.ids.size() == reg.sizes.size() && reg.kept.size() == reg.sizes.size(), "herds without an id or fields");
    for (std::size_t i = 0; i < reg.sizes.size(); ++i) {
        Require(reg.sizes[i] >= 1 && reg.sizes[i] <= kLargestHerd, "a herd size outside 1 to 1000000");
        Require(reg.kept[i].size() == reg.keptHeader.size(), "a herd's kept fields are not the kept columns");
    }
    HerdRegister back;
    try {
        back = ParseRegister(Written(reg));
    } catch (const RegisterError& e) {
        Context() = std::string("written back:\n") + Written(reg) + "refused: " + e.what() + "\n";
        Require(false, "the register written back is refused");
    }
    Require(back.keptHeader.size() == reg.keptHeader.size() + 1 && back.sizes == reg.sizes && back.ids == reg.ids,
            "the register written back reads otherwise");
    for (std::size_t i = 0; i < reg.sizes.size(); ++i)
        Require(std::vector<std::string>(back.kept[i].begin(), back.kept[i].end() - 1) == reg.kept[i],
                "a herd's kept fields written back read otherwise");
    // Within tight bounds the same herds, or a refusal.
    try {
        const HerdRegister bounded = ParseRegister(text, pravex::csv::Limits{kTightRecords, kTightLineBytes});
        Require(bounded.sizes == reg.sizes && bounded.sizes.size() <= kTightRecords, "tight bounds change the herds");
    } catch (const RegisterError&) {
    }
    readBack.Add();
    return 0;
}
