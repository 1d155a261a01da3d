// libFuzzer target: pravex-survey's command line in the process, on options
// and values built from the fuzzer's bytes, with a register of a few small
// fuzzed herds in the fuzzer's folder. Every run ends with a known status, a
// refusal named after the program and nothing written when it is refused; a
// small survey (kMaxRunHerds herds, herds of at most kMaxRunHerdSize animals
// where a herd design is searched) runs, written whole and the same on one
// thread as on three.
#define PRAVEX_TOOL_IN_PROCESS
#include "tools/pravex-survey.cpp"

#include "fuzzoptions.h"

namespace {

using namespace pravex::fuzz;

constexpr std::int32_t kMaxRunHerds = 300;
constexpr std::int32_t kMaxRunHerdSize = 100;
constexpr std::int32_t kMaxLeastCostHerds = 40, kMaxLeastCostHerdSize = 30;
constexpr unsigned kMaxRunThreads = 8;
constexpr int kMaxRegisterHerds = 5;

const std::vector<OptionSpec>& Options()
{
    static const std::vector<OptionSpec> options{
        {"--herds", ValueKind::Whole, 300}, {"--herd-prevalence", ValueKind::Probability},
        {"--herds-sampled", ValueKind::Whole, 300}, {"--herd-cut-point", ValueKind::Whole, 10},
        {"--max-herds", ValueKind::Whole, 300}, {"--herd-sens", ValueKind::Probability},
        {"--herd-spec", ValueKind::Probability}, {"--herd-size", ValueKind::Whole, 100},
        {"--sample", ValueKind::Whole, 100}, {"--cut-point", ValueKind::Whole, 10},
        {"--sens", ValueKind::Probability}, {"--spec", ValueKind::Probability},
        {"--prevalence", ValueKind::Probability},
        {"--model", ValueKind::Word, 0, {"binomial", "hypergeometric", "exact", " exact"}},
        {"--target-herd-sens", ValueKind::Probability}, {"--target-herd-spec", ValueKind::Probability},
        {"--target-survey-sens", ValueKind::Probability}, {"--target-survey-spec", ValueKind::Probability},
        {"--cost-herd", ValueKind::Whole, 200}, {"--cost-animal", ValueKind::Whole, 20},
        {"--register", ValueKind::InFile, 0, {}, "herds.csv"}, {"--herds-out", ValueKind::OutFile, 0, {}, "plan.csv"},
        {"--table", ValueKind::Flag}, {"--format", ValueKind::Word, 0, {"text", "csv", " csv", "xml"}},
        {"-o", ValueKind::OutFile, 0, {}, "out.txt"}, {"--output", ValueKind::OutFile, 0, {}, "out.txt"},
        {"--threads", ValueKind::Whole, 4},
    };
    return options;
}

// A register of a few herds, each of at most 60 animals or a size that is
// refused (a larger herd's design would take long).
void WriteRegister(FuzzedDataProvider& f)
{
    static const char* const kHeaders[] = {"herd_id,herd_size,region\n", "herd_size\n", "region,herd_size\n",
                                           "herd_id,size\n", "herd_size,herd_size,note\n"};
    static const char* const kSizes[] = {"0", "-1", "x", " 7 ", "\"12\"", "", "1000001", "2.5"};
    const std::string header = kHeaders[f.ConsumeIntegralInRange<std::size_t>(0, std::size(kHeaders) - 1)];
    const std::size_t columns = static_cast<std::size_t>(std::count(header.begin(), header.end(), ',')) + 1;
    std::string text = header;
    const int herds = f.ConsumeIntegralInRange(0, kMaxRegisterHerds);
    for (int i = 0; i < herds; ++i) {
        for (std::size_t c = 0; c < columns; ++c) {
            if (c > 0) text += ',';
            text += f.ConsumeIntegralInRange(0, 7) == 0 ? kSizes[f.ConsumeIntegralInRange<std::size_t>(0, std::size(kSizes) - 1)]
                                                         : std::to_string(f.ConsumeIntegralInRange(1, 60));
        }
        text += '\n';
    }
    WriteBytes(Folder().File("herds.csv"), text.data(), text.size());
}

// Whether the plan's work is small: the herds' and the herd test's.
bool Small(const Plan& p)
{
    if (p.threads > kMaxRunThreads) return false;
    if (p.mode != Mode::Register && p.pop.herds > kMaxRunHerds) return false;
    switch (p.source) {
    case HerdSource::Given: return true;
    case HerdSource::Fixed: return p.mode == Mode::Register || p.sample <= kMaxRunHerdSize;
    case HerdSource::Finder: return p.mode == Mode::Register || (p.animal.herd > 0 && p.animal.herd <= kMaxRunHerdSize);
    case HerdSource::LeastCost: break;
    }
    return p.pop.herds <= kMaxLeastCostHerds && p.animal.herd > 0 && p.animal.herd <= kMaxLeastCostHerdSize;
}

const std::vector<BaseLine>& Bases()
{
    static const std::vector<BaseLine> bases{
        {{"--herds", "100"}, {"--herd-prevalence", "0.05"}, {"--herd-sens", "0.9"}, {"--herd-spec", "0.99"}},
        {{"--herds", "200"}, {"--herd-prevalence", "0.02"}, {"--herd-sens", "0.95"}, {"--herd-spec", "0.99"},
         {"--herds-sampled", "50"}, {"--herd-cut-point", "2"}},
        {{"--herds", "50"}, {"--herd-prevalence", "0.1"}, {"--herd-size", "40"}, {"--prevalence", "0.1"}},
        {{"--herds", "30"}, {"--herd-prevalence", "0.1"}, {"--herd-size", "20"}, {"--prevalence", "0.2"},
         {"--cost-herd", "10"}, {"--cost-animal", "1"}},
        {{"--register", "@herds.csv"}, {"--herd-prevalence", "0.2"}, {"--prevalence", "0.1"}, {"--herds-out", "@plan.csv"}},
    };
    return bases;
}

bool ran = false;

int RunSmall(int argc, char** argv)
{
    ran = false;
    return Run(argc, argv, [](const Plan& p, const OptionTexts&) { return ran = Small(p); });
}

Tally answered("command lines run to an answer and checked on other threads");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const char* name : {"out.txt", "plan.csv"}) std::filesystem::remove(Folder().File(name));
    FuzzedDataProvider f(data, size);
    WriteRegister(f);
    CheckCommandLine(f, kProgram, Options(), Bases(), ran, answered, RunSmall);
    return 0;
}
