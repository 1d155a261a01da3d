// pravex-survey's own option reading and answer in the process, with the
// cancel flag; the register's per-herd table kept beside the answer.
#define PRAVEX_TOOL_IN_PROCESS
#include "tools/pravex-survey.cpp"

#include "toolcall.h"

namespace pravex::r {

RowAnswer SurveyRun(const std::vector<std::string>& words, const std::atomic<bool>& cancel)
{
    return ToolRow(kProgram, words, [&](int argc, char** argv, RowAnswer& a) {
        std::optional<std::pair<Plan, OptionTexts>> read;
        const int status = Run(argc, argv, [&](const Plan& plan, const OptionTexts& t) {
            read.emplace(plan, t);
            return false;
        });
        if (!read) return status;
        if (read->first.source != HerdSource::Given) a.used = {{"model", design::ModelName(read->first.animal.model)}};
        Control control;
        control.threads = read->first.threads;
        control.cancel = &cancel;
        try {
            const auto out = Compute(read->first, read->second, control);
            if (!out) return kCancelled;
            a.csv = out->answer;
            a.herds = out->herds;
            return out->found ? kExitAnswer : kExitNone;
        } catch (const UsageError& e) {
            return Usage(kProgram, e.message);
        }
    });
}

}  // namespace pravex::r
