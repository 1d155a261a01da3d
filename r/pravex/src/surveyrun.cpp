// pravex-survey's own option reading in the process; the answer computed
// here with the cancel flag, the register's per-herd table kept beside it.
#define PRAVEX_TOOL_IN_PROCESS
#include "tools/pravex-survey.cpp"

#include "toolcall.h"

namespace pravex::r {

namespace {

// The tool's Compute, its register read and its herd cut-point bounded by
// the same calls, with nothing when the flag stopped it.
std::optional<SurveyOutput> Answer(const Plan& p, const OptionTexts& t, const Control& control)
{
    if (p.mode != Mode::Register) return AnswerSurvey(p, nullptr, control);
    const HerdRegister reg = RegisterFile(t.registerFile);
    if (p.herdCut) Whole(forms::kSurveyHerdCut, t.herdCut, forms::SurveyBound(forms::kSurveyHerdCut, p, reg.sizes.size()));
    return AnswerSurvey(p, &reg, control);
}

}  // namespace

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
            const auto out = Answer(read->first, read->second, control);
            if (!out) return kCancelled;
            a.csv = out->csv;
            a.herds = out->herds;
            return out->found ? kExitAnswer : kExitNone;
        } catch (const UsageError& e) {
            return Usage(kProgram, e.message);
        }
    });
}

}  // namespace pravex::r
