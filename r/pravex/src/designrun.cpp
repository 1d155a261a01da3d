// pravex-design's own option reading in the process; the search runs here
// with the cancel flag and writes the tool's CSV.
#define PRAVEX_TOOL_IN_PROCESS
#include "tools/pravex-design.cpp"

#include "toolcall.h"

namespace pravex::r {

namespace {

std::string DesignCsvOf(const DesignInputs& in, const OptionTexts& t, const std::atomic<bool>& cancel, bool& found)
{
    DesignControl control;
    control.threads = t.threads;
    control.cancel = &cancel;
    if (t.table) {
        const auto rows = DesignTable(in, control);
        if (!rows) return {};
        std::string out = DesignTableCsvHeader();
        found = false;
        for (const DesignRow& row : *rows) {
            out += DesignTableCsvRow(row);
            found = found || row.meets;
        }
        return out;
    }
    const auto answer = FindDesign(in, control);
    if (!answer) return {};
    found = answer->found;
    return DesignCsv(*answer);
}

}  // namespace

RowAnswer DesignRun(const std::vector<std::string>& words, const std::atomic<bool>& cancel)
{
    return ToolRow(kProgram, words, [&](int argc, char** argv, RowAnswer& a) {
        std::optional<std::pair<DesignInputs, OptionTexts>> read;
        const int status = Run(argc, argv, [&](const DesignInputs& in, const OptionTexts& t) {
            read.emplace(in, t);
            return false;
        });
        if (!read) return status;
        a.used = {{"model", ModelName(read->first.model)},
                  {"max_sample", std::to_string(EffectiveMaxSample(read->first))}};
        bool found = true;
        a.csv = DesignCsvOf(read->first, read->second, cancel, found);
        if (cancel) return kCancelled;
        return found ? kExitAnswer : kExitNone;
    });
}

}  // namespace pravex::r
