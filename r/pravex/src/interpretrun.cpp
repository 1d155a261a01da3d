// pravex-interpret's own option reading and computation in the process.
#define PRAVEX_TOOL_IN_PROCESS
#include "tools/pravex-interpret.cpp"

#include "toolcall.h"

namespace pravex::r {

RowAnswer InterpretRun(const std::vector<std::string>& words, const std::atomic<bool>& cancel)
{
    return ToolRow(kProgram, words, [&](int argc, char** argv, RowAnswer& a) {
        struct Read {
            InterpretInputs in;
            bool answer;
            OptionTexts t;
        };
        std::optional<Read> read;
        const int status = Run(argc, argv, [&](const InterpretInputs& in, bool answer, const OptionTexts& t) {
            read = Read{in, answer, t};
            return false;
        });
        if (!read || cancel) return cancel ? kCancelled : status;
        a.later = [read = *read](RowAnswer& answer, const std::atomic<bool>& stop, bool alone) {
            if (stop) {
                answer.status = RowStatus::Cancelled;
                return;
            }
            InterpretInputs in = read.in;
            if (!alone) in.threads = 1;
            in.cancel = &stop;  // the search stops between its rounds; its answer is then not used
            const OptionTexts& t = read.t;
            try {
                const std::vector<Round> rounds = t.rounds.empty() ? std::vector<Round>() : ReadRounds(t.rounds);
                answer.csv = Compute(t, read.answer, in, rounds);
                if (stop) answer.status = RowStatus::Cancelled;
            } catch (const RoundsFileError& e) {
                answer.status = RowStatus::Failed;
                answer.message = t.rounds + ": " + e.what();
            }
        };
        return kExitAnswer;
    });
}

}  // namespace pravex::r
