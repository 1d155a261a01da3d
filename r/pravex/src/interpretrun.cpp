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
        const OptionTexts& t = read->t;
        try {
            const std::vector<Round> rounds = t.rounds.empty() ? std::vector<Round>() : ReadRounds(t.rounds);
            a.csv = Compute(t, read->answer, read->in, rounds);
        } catch (const RoundsFileError& e) {
            std::cerr << kProgram << ": " << t.rounds << ": " << e.what() << "\n";
            return kExitFile;
        }
        return kExitAnswer;
    });
}

}  // namespace pravex::r
