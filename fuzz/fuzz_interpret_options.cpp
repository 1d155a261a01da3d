// libFuzzer target: pravex-interpret's command line in the process, on
// options and values built from the fuzzer's bytes, with a rounds file of a
// few fuzzed rounds in the fuzzer's folder. Every run ends with a known
// status, a refusal named after the program and nothing written when it is
// refused; a small answer (at most kMaxRunHerd animals) runs, written whole
// and the same on one thread as on three.
#define PRAVEX_TOOL_IN_PROCESS
#include "tools/pravex-interpret.cpp"

#include "fuzzoptions.h"

namespace {

using namespace pravex::fuzz;

constexpr std::int32_t kMaxRunHerd = 300;
constexpr unsigned kMaxRunThreads = 8;
constexpr int kMaxRounds = 5;

const std::vector<OptionSpec>& Options()
{
    static const std::vector<OptionSpec> options{
        {"--model", ValueKind::Word, 0, {"binomial", "hypergeometric", "exact", "exact "}},
        {"--herd", ValueKind::Whole, 300}, {"--sample", ValueKind::Whole, 300}, {"--reactors", ValueKind::Whole, 20},
        {"--sens", ValueKind::Probability}, {"--spec", ValueKind::Probability},
        {"--prevalence", ValueKind::Probability}, {"--alpha", ValueKind::Probability},
        {"--cut-point", ValueKind::Whole, 20}, {"--prior-free", ValueKind::Probability},
        {"--rounds", ValueKind::InFile, 0, {}, "rounds.csv"}, {"--introduction", ValueKind::Probability},
        {"--format", ValueKind::Word, 0, {"text", "csv", "xml"}}, {"-o", ValueKind::OutFile, 0, {}, "out.txt"},
        {"--output", ValueKind::OutFile, 0, {}, "out.txt"}, {"--threads", ValueKind::Whole, 4},
    };
    return options;
}

// A rounds file: the header (now and then without a column) and a few rounds.
void WriteRounds(FuzzedDataProvider& f)
{
    const OptionSpec probability{"", ValueKind::Probability};
    std::string text = f.ConsumeIntegralInRange(0, 15) == 0 ? "herd_sensitivity\n" : "herd_sensitivity,herd_specificity\n";
    const int rounds = f.ConsumeIntegralInRange(0, kMaxRounds);
    for (int i = 0; i < rounds; ++i) text += FuzzedValue(f, probability) + "," + FuzzedValue(f, probability) + "\n";
    WriteBytes(Folder().File("rounds.csv"), text.data(), text.size());
}

const std::vector<BaseLine>& Bases()
{
    static const std::vector<BaseLine> bases{
        {{"--herd", "200"}, {"--sample", "50"}, {"--reactors", "1"}, {"--prevalence", "0.02"}, {"--prior-free", "0.5"}},
        {{"--sample", "60"}, {"--reactors", "0"}, {"--prevalence", "0.05"}},
        {{"--rounds", "@rounds.csv"}, {"--prior-free", "0.5"}, {"--introduction", "0.02"}},
    };
    return bases;
}

bool ran = false;

int RunSmall(int argc, char** argv)
{
    ran = false;
    return Run(argc, argv, [](const InterpretInputs& in, bool answer, const OptionTexts&) {
        const std::int64_t animals = in.model == Model::Binomial ? in.sample : in.herd;
        ran = (!answer || animals <= kMaxRunHerd) && in.threads <= kMaxRunThreads;
        return ran;
    });
}

Tally answered("command lines run to an answer and checked on other threads");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::filesystem::remove(Folder().File("out.txt"));
    FuzzedDataProvider f(data, size);
    WriteRounds(f);
    CheckCommandLine(f, kProgram, Options(), Bases(), ran, answered, RunSmall);
    return 0;
}
