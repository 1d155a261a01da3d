// libFuzzer target: pravex-design's command line in the process, on options
// and values built from the fuzzer's bytes. Every run ends with a known
// status, a refusal in one line naming the program, nothing written when it
// is refused; a small design (at most kMaxRunSample sample sizes) runs to
// its answer, written whole and the same on one thread as on three.
#define PRAVEX_TOOL_IN_PROCESS
#include "tools/pravex-design.cpp"

#include "fuzzoptions.h"

namespace {

using namespace pravex::fuzz;
using pravex::design::DesignInputs;
using pravex::design::Model;

constexpr std::int32_t kMaxRunSample = 120;
constexpr unsigned kMaxRunThreads = 8;

const std::vector<OptionSpec>& Options()
{
    static const std::vector<OptionSpec> options{
        {"--model", ValueKind::Word, 0, {"binomial", "hypergeometric", "exact", " exact", "Exact"}},
        {"--sens", ValueKind::Probability}, {"--spec", ValueKind::Probability},
        {"--herd", ValueKind::Whole, 150}, {"--prevalence", ValueKind::Probability},
        {"--target-sens", ValueKind::Probability}, {"--target-spec", ValueKind::Probability},
        {"--max-sample", ValueKind::Whole, 150}, {"--format", ValueKind::Word, 0, {"text", "csv", "xml"}},
        {"--table", ValueKind::Flag}, {"-o", ValueKind::OutFile, 0, {}, "out.txt"},
        {"--output", ValueKind::OutFile, 0, {}, "out.txt"}, {"--threads", ValueKind::Whole, 4},
    };
    return options;
}

// The sample sizes the finder looks at.
std::int64_t Samples(const DesignInputs& in)
{
    if (in.maxSample > 0) return in.maxSample;
    return in.model == Model::Binomial ? std::int64_t{1} << 40 : in.herd;
}

const std::vector<BaseLine>& Bases()
{
    static const std::vector<BaseLine> bases{
        {{"--herd", "60"}, {"--sens", "0.9"}, {"--spec", "0.99"}, {"--prevalence", "0.1"}},
        {{"--sens", "0.8"}, {"--spec", "0.95"}, {"--prevalence", "0.2"}, {"--max-sample", "80"}},
        {{"--herd", "100"}, {"--model", "hypergeometric"}, {"--prevalence", "0.05"}, {"--table", nullptr}},
    };
    return bases;
}

bool ran = false;

int RunSmall(int argc, char** argv)
{
    ran = false;
    return Run(argc, argv, [](const DesignInputs& in, const OptionTexts& t) {
        ran = Samples(in) <= kMaxRunSample && t.threads <= kMaxRunThreads;
        return ran;
    });
}

Tally answered("command lines run to an answer and checked on other threads");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::filesystem::remove(Folder().File("out.txt"));
    FuzzedDataProvider f(data, size);
    CheckCommandLine(f, kProgram, Options(), Bases(), ran, answered, RunSmall);
    return 0;
}
