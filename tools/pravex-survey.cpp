// pravex-survey: surveys of many herds (evaluate, design, least cost, herd
// registers), for plans and scripts.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "failure/failuretext.h"
#include "scenario/atomicfile.h"
#include "probability/infectedcount.h"
#include "tools/toolrun.h"
#include "tools/progressline.h"
#include "survey/registerfile.h"
#include "design/shownvalue.h"
#include "tools/standardoutput.h"
#include "survey/survey.h"
#include "survey/surveyanswer.h"
#include "forms/surveyform.h"

#ifndef PRAVEX_VERSION
#define PRAVEX_VERSION "3"
#endif

namespace {

using namespace pravex;
using namespace pravex::survey;
using namespace pravex::tool;

constexpr char kProgram[] = "pravex-survey";
constexpr unsigned kMaxThreads = 1024;


// The options' texts as given; empty when not given.
struct OptionTexts {
    std::string herds, herdPrevalence, herdsSampled, herdCut, maxHerds, herdSens, herdSpec;
    std::string herdSize, sample, cut, sens, spec, prevalence, model, targetHerdSens, targetHerdSpec;
    std::string targetSurveySens, targetSurveySpec, costHerd, costAnimal;
    std::string registerFile, herdsOut, format, output, threads;
    bool table = false;
};

struct Plan : SurveyPlan {
    bool csv = false;
    unsigned threads = 0;
};

struct Output {
    std::string answer;  // text or CSV
    std::string herds;   // --herds-out
    bool found = true;
};

using tool::Refuse;
[[noreturn]] void Refuse(const std::string& message) { throw UsageError{message}; }

std::string Trim(const std::string& text) { return std::string(TrimmedValue(text)); }

// The option's value as the survey's form reads it, within `bound` (the
// table's own unless another entry sets it).
double Number(const char* key, const std::string& text, const forms::Bound& bound)
{
    const forms::Field& field = forms::FieldOf(forms::SurveyFields(), key);
    try {
        return forms::ReadNumber(field, text, bound);
    } catch (const forms::FieldError& error) {
        throw UsageError{forms::CommandLineText(field, error)};
    }
}

double Number(const char* key, const std::string& text)
{
    return Number(key, text, forms::FixedBound(forms::FieldOf(forms::SurveyFields(), key)));
}

std::int32_t Whole(const char* key, const std::string& text, const forms::Bound& bound)
{
    const forms::Field& field = forms::FieldOf(forms::SurveyFields(), key);
    try {
        return static_cast<std::int32_t>(forms::ReadCount(field, text, bound));
    } catch (const forms::FieldError& error) {
        throw UsageError{forms::CommandLineText(field, error)};
    }
}

std::int32_t Whole(const char* key, const std::string& text)
{
    return Whole(key, text, forms::FixedBound(forms::FieldOf(forms::SurveyFields(), key)));
}

bool Given(const std::string& text) { return !text.empty(); }

// ------------------------------------------------------------ the plan

Mode ModeOf(const OptionTexts& t)
{
    return forms::SurveyMode({.registered = Given(t.registerFile),
                              .herdsSampled = Given(t.herdsSampled),
                              .costs = Given(t.costHerd) || Given(t.costAnimal),
                              .typed = Given(t.herdSens) || Given(t.herdSpec),
                              .sample = Given(t.sample)});
}

bool AnimalGiven(const OptionTexts& t)
{
    for (const std::string* s : {&t.herdSize, &t.sample, &t.cut, &t.sens, &t.spec, &t.prevalence, &t.model,
                                 &t.targetHerdSens, &t.targetHerdSpec})
        if (Given(*s)) return true;
    return false;
}

// How the survey reads the options given (the model as given, for the
// herd size's need).
forms::SurveyReading ReadingOf(const OptionTexts& t, Mode mode, design::Model model = design::Model::Binomial)
{
    return {mode, Given(t.herdSens) || Given(t.herdSpec), model, Given(t.sample)};
}

// The option combinations the modes refuse.
void CheckCombinations(const OptionTexts& t, Mode mode)
{
    const forms::SurveyReading reading = ReadingOf(t, mode);
    if (mode == Mode::Register) {
        const std::pair<const char*, const std::string*> refused[] = {
            {"herds", &t.herds}, {"herds-sampled", &t.herdsSampled}, {"max-herds", &t.maxHerds},
            {"herd-sens", &t.herdSens}, {"herd-spec", &t.herdSpec}};
        for (const auto& [name, text] : refused)
            if (Given(*text)) Refuse(std::string("--") + name + ": not used with --register");
        if (Given(t.herdSize)) Refuse("--herd-size: not used with --register (each herd's size comes from the register)");
    }
    if (Given(t.maxHerds) && mode != Mode::Design && mode != Mode::LeastCost)
        Refuse("--max-herds belongs to the design and least cost (not --herds-sampled)");
    if (mode != Mode::LeastCost && (Given(t.costHerd) || Given(t.costAnimal)))
        Refuse(std::string("--") + (Given(t.costHerd) ? "cost-herd" : "cost-animal") +
               ": costs belong to least cost (the animal test without --sample or --herd-sens)");
    if (Given(t.herdSens) != Given(t.herdSpec))
        Refuse(Given(t.herdSens) ? "--herd-sens needs --herd-spec" : "--herd-spec needs --herd-sens");
    if (Given(t.cut) && !Given(t.sample)) Refuse("--cut-point needs --sample");
    if (forms::SurveyNeeds(forms::kSurveyCut, reading, false) && !Given(t.cut)) Refuse("--sample needs --cut-point");
    if (Given(t.herdCut) && mode != Mode::Evaluate && mode != Mode::Register)
        Refuse("--herd-cut-point belongs to --herds-sampled or --register");
    if (Given(t.herdSens) && AnimalGiven(t))
        Refuse("--herd-sens and --herd-spec give the herd test: the animal test's options are not used with them");
    if (!Given(t.herdSens) && !AnimalGiven(t) && mode != Mode::Register)
        Refuse("the herd test is needed: --herd-sens and --herd-spec, or the animal test (--herd-size, --sens, "
               "--spec, --prevalence, ...)");
    if (t.table && mode != Mode::LeastCost) Refuse("--table belongs to least cost (--cost-herd, --cost-animal)");
    if (Given(t.herdsOut) && mode != Mode::Register) Refuse("--herds-out belongs to --register");
    if (forms::SurveyNeeds(forms::kSurveyHerdPrevalence, reading, false) && !Given(t.herdPrevalence))
        Refuse("--herd-prevalence is needed");
    if (forms::SurveyNeeds(forms::kSurveyHerds, reading, false) && !Given(t.herds)) Refuse("--herds is needed");
}

// Exact where there is a herd size (a register's herds have theirs).
design::Model ModelOf(const OptionTexts& t, Mode mode)
{
    if (!Given(t.model))
        return Given(t.herdSize) || mode == Mode::Register ? design::Model::Exact : design::Model::Binomial;
    using design::Model;
    return Choice("model", t.model, std::array{Model::Binomial, Model::Hypergeometric, Model::Exact}, design::ModelName);
}

// The animal test and the herd it is used in.
AnimalTest AnimalOf(const OptionTexts& t, Mode mode)
{
    AnimalTest a;
    a.model = ModelOf(t, mode);
    if (Given(t.sens)) a.sens = Number(forms::kSurveySens, t.sens);
    if (Given(t.spec)) a.spec = Number(forms::kSurveySpec, t.spec);
    if (Given(t.prevalence)) {
        a.prevalence = Number(forms::kSurveyPrevalence, t.prevalence);
        a.prevalenceText = Trim(t.prevalence);  // the infected animals from the digits as typed
    }
    if (Given(t.targetHerdSens)) a.targetSens = Number(forms::kSurveyTargetHerdSens, t.targetHerdSens);
    if (Given(t.targetHerdSpec)) a.targetSpec = Number(forms::kSurveyTargetHerdSpec, t.targetHerdSpec);
    if (Given(t.herdSize)) a.herd = Whole(forms::kSurveyHerdSize, t.herdSize);
    if (forms::SurveyNeeds(forms::kSurveyHerdSize, ReadingOf(t, mode, a.model), false) && !Given(t.herdSize))
        Refuse(std::string("--herd-size is needed") +
               (mode == Mode::LeastCost ? " for least cost" : std::string(" by the ") + design::ModelName(a.model) +
                                                                  " model"));
    return a;
}

// The population and the survey's own options.
void ReadPopulation(const OptionTexts& t, Plan& p)
{
    if (p.mode != Mode::Register) p.pop.herds = Whole(forms::kSurveyHerds, t.herds);
    p.prevalence = Number(forms::kSurveyHerdPrevalence, t.herdPrevalence);
    p.prevalenceText = Trim(t.herdPrevalence);
    if (p.mode != Mode::Register) {
        const auto d = InfectedCount(Trim(t.herdPrevalence), p.pop.herds);
        if (!d) Refuse("herd-prevalence", t.herdPrevalence, "not a number");
        p.pop.infected = static_cast<std::int32_t>(*d);
        p.maxHerds = Given(t.maxHerds) ? Whole(forms::kSurveyMaxHerds, t.maxHerds,
                                               forms::SurveyBound(forms::kSurveyMaxHerds, p))
                                       : p.pop.herds;
    }
    if (Given(t.targetSurveySens)) p.targets.sens = Number(forms::kSurveyTargetSens, t.targetSurveySens);
    if (Given(t.targetSurveySpec)) p.targets.spec = Number(forms::kSurveyTargetSpec, t.targetSurveySpec);
    if (p.mode == Mode::Evaluate) {
        p.herdsSampled =
            Whole(forms::kSurveyHerdsSampled, t.herdsSampled, forms::SurveyBound(forms::kSurveyHerdsSampled, p));
        if (Given(t.herdCut))
            p.herdCut = Whole(forms::kSurveyHerdCut, t.herdCut, forms::SurveyBound(forms::kSurveyHerdCut, p));
        else if (forms::SurveyNeeds(forms::kSurveyHerdCut, ReadingOf(t, p.mode), false))
            Refuse("--herds-sampled needs --herd-cut-point");
    }
    // A register's own length bounds k once the file is read.
    if (p.mode == Mode::Register && Given(t.herdCut)) p.herdCut = Whole(forms::kSurveyHerdCut, t.herdCut);
}

Plan PlanOf(const OptionTexts& t)
{
    Plan p;
    p.mode = ModeOf(t);
    CheckCombinations(t, p.mode);
    ReadPopulation(t, p);
    if (Given(t.herdSens)) {
        p.source = HerdSource::Given;
        p.given = {Number(forms::kSurveyHerdSens, t.herdSens), Number(forms::kSurveyHerdSpec, t.herdSpec)};
        p.givenSensText = Trim(t.herdSens);
        p.givenSpecText = Trim(t.herdSpec);
    } else {
        p.animal = AnimalOf(t, p.mode);
        p.source = p.mode == Mode::LeastCost ? HerdSource::LeastCost
                   : Given(t.sample)         ? HerdSource::Fixed
                                             : HerdSource::Finder;
        if (Given(t.sample)) p.sample = Whole(forms::kSurveySample, t.sample, forms::SurveyBound(forms::kSurveySample, p));
        if (Given(t.cut)) p.cut = Whole(forms::kSurveyCut, t.cut, forms::SurveyBound(forms::kSurveyCut, p));
    }
    if (Given(t.costHerd)) p.costs.herd = Number(forms::kSurveyCostHerd, t.costHerd);
    if (Given(t.costAnimal)) p.costs.animal = Number(forms::kSurveyCostAnimal, t.costAnimal);
    p.csv = Given(t.format) && Word("format", t.format, {"text", "csv"}) == "csv";
    p.table = t.table;
    if (Given(t.threads)) {
        const auto threads = Parse<std::int64_t>("threads", t.threads);
        if (threads < 1 || threads > kMaxThreads)
            Refuse("threads", t.threads, "out of range (1 to " + std::to_string(kMaxThreads) + ")");
        p.threads = static_cast<unsigned>(threads);
    }
    return p;
}


// The register, its errors naming the file.
HerdRegister RegisterFile(const std::string& path)
{
    try {
        return ReadRegister(path);
    } catch (const RegisterError& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

// ------------------------------------------------------------ the run

Output Chosen(const Plan& p, const SurveyOutput& out) { return {p.csv ? out.csv : out.text, out.herds, out.found}; }

Output Compute(const Plan& p, const OptionTexts& t, const Control& control)
{
    if (p.mode == Mode::Register) {
        const HerdRegister reg = RegisterFile(t.registerFile);
        if (p.herdCut) Whole(forms::kSurveyHerdCut, t.herdCut, forms::SurveyBound(forms::kSurveyHerdCut, p, reg.sizes.size()));
        return Chosen(p, *AnswerSurvey(p, &reg, control));
    }
    return Chosen(p, *AnswerSurvey(p, nullptr, control));
}

// The atomic save, its failure in the shared words naming the file.
// The answer, with a progress line on standard error (a terminal's only,
// after a second), wiped before the answer is written.
Output ComputeWithProgress(const Plan& plan, const OptionTexts& t)
{
    ProgressLine line(stderr, IsTerminal(STDERR_FILENO));
    Control control;
    control.threads = plan.threads;
    control.progress = [&line](std::int64_t done, std::int64_t total) {
        const std::int64_t percent = total > 0 ? done * 100 / total : 0;
        line.Show(std::string(kProgram) + ": " + std::to_string(percent) + "% done");
    };
    return Compute(plan, t, control);
}

void Save(const std::string& path, const std::string& bytes)
{
    try {
        WriteFileAtomically(path, bytes, {FifoOpen::WaitForReader});
    } catch (const AtomicFileError& e) {
        throw std::runtime_error(AtomicFileMessage(e, path));
    }
}

// The member that holds the survey field's option.
std::string OptionTexts::*MemberOf(std::string_view key)
{
    static constexpr std::pair<const char*, std::string OptionTexts::*> kMembers[] = {
        {forms::kSurveyHerds, &OptionTexts::herds}, {forms::kSurveyHerdPrevalence, &OptionTexts::herdPrevalence},
        {forms::kSurveyHerdsSampled, &OptionTexts::herdsSampled}, {forms::kSurveyHerdCut, &OptionTexts::herdCut},
        {forms::kSurveyMaxHerds, &OptionTexts::maxHerds}, {forms::kSurveyHerdSens, &OptionTexts::herdSens},
        {forms::kSurveyHerdSpec, &OptionTexts::herdSpec}, {forms::kSurveyHerdSize, &OptionTexts::herdSize},
        {forms::kSurveySample, &OptionTexts::sample}, {forms::kSurveyCut, &OptionTexts::cut},
        {forms::kSurveySens, &OptionTexts::sens}, {forms::kSurveySpec, &OptionTexts::spec},
        {forms::kSurveyPrevalence, &OptionTexts::prevalence}, {forms::kSurveyModel, &OptionTexts::model},
        {forms::kSurveyTargetHerdSens, &OptionTexts::targetHerdSens},
        {forms::kSurveyTargetHerdSpec, &OptionTexts::targetHerdSpec},
        {forms::kSurveyTargetSens, &OptionTexts::targetSurveySens},
        {forms::kSurveyTargetSpec, &OptionTexts::targetSurveySpec},
        {forms::kSurveyCostHerd, &OptionTexts::costHerd}, {forms::kSurveyCostAnimal, &OptionTexts::costAnimal},
    };
    for (const auto& [name, member] : kMembers)
        if (key == name) return member;
    throw std::logic_error("no option for " + std::string(key));
}

void AddOptions(CLI::App& app, OptionTexts& t)
{
    const auto add = [&](const std::string& name, std::string& to, const std::string& help, const char* type) {
        app.add_option(name, to, help)->type_name(type);
    };
    for (const forms::Field& f : forms::SurveyFields())
        add(std::string("--") + f.option, t.*MemberOf(f.key), f.help, f.valueName);
    add("--register", t.registerFile, "A CSV of herds with a herd_size column (and herd_id): every herd tested",
        "FILE");
    add("--herds-out", t.herdsOut, "Register: one row per herd into FILE", "FILE");
    app.add_flag("--table", t.table, "Least cost: the least cost for each sample size n");
    add("--format", t.format, "text (default) or csv", "text|csv");
    add("-o,--output", t.output, "Write the answer to FILE (replaced only when complete)", "FILE");
    add("--threads", t.threads, "Threads for the computation (default: every core)", "N");
}

// The blank line sets the examples apart, so that the manual page gives them a
// section of their own.
constexpr char kFooter[] =
    "Modes: --register FILE a herd register; --herds-sampled evaluate; --cost-herd or --cost-animal with\n"
    "the animal test and no --sample least cost; otherwise the design.\n"
    "\n"
    "Examples:\n"
    "  pravex-survey --herds 1000 --herd-prevalence 0.02 --herd-sens 0.95 --herd-spec 0.99\n"
    "  pravex-survey --herds 1000 --herd-prevalence 0.02 --herd-size 200 --sens 0.9 --spec 0.99 --prevalence 0.05\n"
    "  pravex-survey --herds 10000 --herd-prevalence 0.02 --herd-size 2000 --sens 0.9 --spec 0.99 \\\n"
    "      --prevalence 0.05 --cost-herd 100 --cost-animal 2\n"
    "  pravex-survey --register herds.csv --herd-prevalence 0.01 --prevalence 0.05 --herds-out plan.csv\n"
    "Exit status: 0 an answer, 3 nothing meets the targets, 2 a bad option or value, 1 a file error.";

// Whether a run goes on once its options are read: the options fuzzer,
// which runs the tool in its process, stops the long ones there (status 0).
using PlanGate = std::function<bool(const Plan&, const OptionTexts&)>;

int Run(int argc, char** argv, const PlanGate& goOn = {})
{
    CLI::App app{"Pravex survey: surveys of many herds, each tested with a herd test, declared positive\n"
                 "at k or more positive herds.",
                 kProgram};
    app.set_version_flag("--version", std::string(kProgram) + " " + PRAVEX_VERSION);
    OptionTexts t;
    AddOptions(app, t);
    app.footer(kFooter);
    if (const auto status = ParseCommandLine(app, kProgram, argc, argv)) return *status;
    Plan plan;
    try {
        plan = PlanOf(t);
        CheckOutputs({{"--register", t.registerFile}}, {{"-o", t.output}, {"--herds-out", t.herdsOut}});
    } catch (const UsageError& e) {
        return Usage(kProgram, e.message);
    }
    if (goOn && !goOn(plan, t)) return kExitAnswer;
    try {
        const Output out = ComputeWithProgress(plan, t);
        Emit(out.answer, t.output);
        if (!t.herdsOut.empty()) Save(t.herdsOut, out.herds);
        return out.found ? kExitAnswer : kExitNone;
    } catch (const UsageError& e) {
        return Usage(kProgram, e.message);
    } catch (const AtomicFileError& e) {
        std::cerr << kProgram << ": " << AtomicFileMessage(e, t.output) << "\n";
    } catch (const std::exception& e) {
        std::cerr << kProgram << ": " << FailureText(e) << "\n";
    }
    return kExitFile;
}

}  // namespace

#ifndef PRAVEX_TOOL_IN_PROCESS
int main(int argc, char** argv)
{
    return pravex::GuardedMain(
        kProgram, pravex::tool::kExitFile, [](int count, char** words) { return Run(count, words); }, argc, argv);
}
#endif
