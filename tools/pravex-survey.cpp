// pravex-survey: surveys of many herds (evaluate, design, least cost, herd
// registers), for plans and scripts.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include "atomicfile.h"
#include "infectedcount.h"
#include "optionvalues.h"
#include "progressline.h"
#include "registerfile.h"
#include "shownvalue.h"
#include "standardoutput.h"
#include "survey.h"

#ifndef PRAVEX_VERSION
#define PRAVEX_VERSION "3"
#endif

namespace {

using namespace pravex;
using namespace pravex::survey;
using design::CutProbability;
using design::ShownProbability;

constexpr char kProgram[] = "pravex-survey";
constexpr int kExitFound = 0;
constexpr int kExitFile = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNone = 3;
constexpr unsigned kMaxThreads = 1024;
constexpr std::size_t kWrapWidth = 78;
constexpr std::int32_t kMaxHerdSize = 1'000'000;

constexpr char kAnswerHeader[] =
    "herds,infected_herds,herds_sampled,herd_cut_point,survey_sensitivity,survey_specificity,"
    "all_larger_meet_from,sample_size,cut_point,herd_sensitivity,herd_specificity,cost\n";
constexpr char kEmptyAnswer[] = ",,,,,,,,,,,\n";
constexpr char kTableHeader[] =
    "sample_size,cut_point,herd_sensitivity,herd_specificity,herds_sampled,herd_cut_point,cost\n";
constexpr char kHerdsHeader[] = "herd_id,herd_size,sample_size,cut_point,herd_sensitivity,herd_specificity,note";

struct UsageError {
    std::string message;
};

// The options' texts as given; empty when not given.
struct OptionTexts {
    std::string herds, herdPrevalence, herdsSampled, herdCut, maxHerds, herdSens, herdSpec;
    std::string herdSize, sample, cut, sens, spec, prevalence, model, targetHerdSens, targetHerdSpec;
    std::string targetSurveySens, targetSurveySpec, costHerd, costAnimal;
    std::string registerFile, herdsOut, format, output, threads;
    bool table = false;
};

enum class Mode { Evaluate, Design, LeastCost, Register };

// Where the herd test comes from.
enum class HerdSource { Given, Fixed, Finder, LeastCost };

struct Plan {
    Mode mode = Mode::Design;
    HerdSource source = HerdSource::Finder;
    Population pop;
    double prevalence = 0;  // P
    Targets targets;
    HerdTest given;
    AnimalTest animal;
    std::int32_t sample = 0, cut = 0;   // fixed (n, c)
    std::int32_t herdsSampled = 0;      // m (evaluate)
    std::optional<std::int32_t> herdCut;  // k (evaluate, register)
    std::int32_t maxHerds = 0;
    Costs costs;
    bool csv = false;
    unsigned threads = 0;
};

[[noreturn]] void Refuse(const std::string& option, const std::string& text, const std::string& why)
{
    throw UsageError{"--" + option + " " + text + ": " + why};
}
[[noreturn]] void Refuse(const std::string& message) { throw UsageError{message}; }

std::string Trim(const std::string& text) { return std::string(TrimmedValue(text)); }

double Number(const std::string& option, const std::string& raw, double lo, double hi, const std::string& range)
{
    const std::string text = Trim(raw);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) Refuse(option, raw, "out of range (" + range + ")");
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) Refuse(option, raw, "not a number");
    if (!(value >= lo && value <= hi)) Refuse(option, raw, "out of range (" + range + ")");
    return value;
}

double Probability(const std::string& option, const std::string& raw) { return Number(option, raw, 0, 1, "0 to 1"); }

std::int32_t Whole(const std::string& option, const std::string& raw, std::int64_t lo, std::int64_t hi)
{
    const auto value = WholeNumberValue(raw);
    if (!value) Refuse(option, raw, NotWholeNumberText(raw));
    if (*value < lo || *value > hi)
        Refuse(option, raw, "out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
    return static_cast<std::int32_t>(*value);
}

bool Given(const std::string& text) { return !text.empty(); }

// ------------------------------------------------------------ the plan

Mode ModeOf(const OptionTexts& t)
{
    if (Given(t.registerFile)) return Mode::Register;
    if (Given(t.herdsSampled)) return Mode::Evaluate;
    if ((Given(t.costHerd) || Given(t.costAnimal)) && !Given(t.sample) && !Given(t.herdSens) && !Given(t.herdSpec))
        return Mode::LeastCost;
    return Mode::Design;
}

bool AnimalGiven(const OptionTexts& t)
{
    for (const std::string* s : {&t.herdSize, &t.sample, &t.cut, &t.sens, &t.spec, &t.prevalence, &t.model,
                                 &t.targetHerdSens, &t.targetHerdSpec})
        if (Given(*s)) return true;
    return false;
}

// The option combinations the modes refuse.
void CheckCombinations(const OptionTexts& t, Mode mode)
{
    if (mode == Mode::Register) {
        const std::pair<const char*, const std::string*> refused[] = {
            {"herds", &t.herds}, {"herds-sampled", &t.herdsSampled}, {"max-herds", &t.maxHerds},
            {"herd-sens", &t.herdSens}, {"herd-spec", &t.herdSpec}};
        for (const auto& [name, text] : refused)
            if (Given(*text)) Refuse(std::string("--") + name + ": not used with --register");
    }
    if (mode != Mode::LeastCost && (Given(t.costHerd) || Given(t.costAnimal)))
        Refuse(std::string("--") + (Given(t.costHerd) ? "cost-herd" : "cost-animal") +
               ": costs belong to least cost (the animal test without --sample or --herd-sens)");
    if (Given(t.herdSens) != Given(t.herdSpec))
        Refuse(Given(t.herdSens) ? "--herd-sens needs --herd-spec" : "--herd-spec needs --herd-sens");
    if (Given(t.cut) && !Given(t.sample)) Refuse("--cut-point needs --sample");
    if (mode != Mode::Register && Given(t.sample) && !Given(t.cut)) Refuse("--sample needs --cut-point");
    if (Given(t.herdCut) && mode != Mode::Evaluate && mode != Mode::Register)
        Refuse("--herd-cut-point belongs to --herds-sampled or --register");
    if (Given(t.herdSens) && AnimalGiven(t))
        Refuse("--herd-sens and --herd-spec give the herd test: the animal test's options are not used with them");
    if (!Given(t.herdSens) && !AnimalGiven(t) && mode != Mode::Register)
        Refuse("the herd test is needed: --herd-sens and --herd-spec, or the animal test (--herd-size, --sens, "
               "--spec, --prevalence, ...)");
    if (t.table && mode != Mode::LeastCost) Refuse("--table belongs to least cost (--cost-herd, --cost-animal)");
    if (Given(t.herdsOut) && mode != Mode::Register) Refuse("--herds-out belongs to --register");
    if (!Given(t.herdPrevalence)) Refuse("--herd-prevalence is needed");
    if (mode != Mode::Register && !Given(t.herds)) Refuse("--herds is needed");
}

// Exact where there is a herd size (a register's herds have theirs).
design::Model ModelOf(const OptionTexts& t, Mode mode)
{
    if (!Given(t.model))
        return Given(t.herdSize) || mode == Mode::Register ? design::Model::Exact : design::Model::Binomial;
    for (design::Model m : {design::Model::Binomial, design::Model::Hypergeometric, design::Model::Exact})
        if (Trim(t.model) == design::ModelName(m)) return m;
    Refuse("model", t.model, "not one of binomial, hypergeometric, exact");
}

// The animal test and the herd it is used in.
AnimalTest AnimalOf(const OptionTexts& t, Mode mode)
{
    AnimalTest a;
    a.model = ModelOf(t, mode);
    if (Given(t.sens)) a.sens = Probability("sens", t.sens);
    if (Given(t.spec)) a.spec = Probability("spec", t.spec);
    if (Given(t.prevalence)) {
        a.prevalence = Probability("prevalence", t.prevalence);
        a.prevalenceText = Trim(t.prevalence);  // the infected animals from the digits as typed
    }
    if (Given(t.targetHerdSens)) a.targetSens = Probability("target-herd-sens", t.targetHerdSens);
    if (Given(t.targetHerdSpec)) a.targetSpec = Probability("target-herd-spec", t.targetHerdSpec);
    if (Given(t.herdSize)) a.herd = Whole("herd-size", t.herdSize, 1, kMaxHerdSize);
    const bool needsHerd = a.model != design::Model::Binomial || mode == Mode::LeastCost;
    if (needsHerd && mode != Mode::Register && !Given(t.herdSize))
        Refuse(std::string("--herd-size is needed") +
               (mode == Mode::LeastCost ? " for least cost" : std::string(" by the ") + design::ModelName(a.model) +
                                                                  " model"));
    return a;
}

// The population and the survey's own options.
void ReadPopulation(const OptionTexts& t, Plan& p)
{
    if (p.mode != Mode::Register) p.pop.herds = Whole("herds", t.herds, 1, kMaxHerds);
    p.prevalence = Number("herd-prevalence", t.herdPrevalence, 0, 1, "above 0, at most 1");
    if (!(p.prevalence > 0)) Refuse("herd-prevalence", t.herdPrevalence, "out of range (above 0, at most 1)");
    if (p.mode != Mode::Register) {
        const auto d = InfectedCount(Trim(t.herdPrevalence), p.pop.herds);
        if (!d) Refuse("herd-prevalence", t.herdPrevalence, "not a number");
        p.pop.infected = static_cast<std::int32_t>(*d);
        p.maxHerds = Given(t.maxHerds) ? Whole("max-herds", t.maxHerds, 1, p.pop.herds) : p.pop.herds;
    }
    if (Given(t.targetSurveySens)) p.targets.sens = Probability("target-survey-sens", t.targetSurveySens);
    if (Given(t.targetSurveySpec)) p.targets.spec = Probability("target-survey-spec", t.targetSurveySpec);
    if (p.mode == Mode::Evaluate) {
        p.herdsSampled = Whole("herds-sampled", t.herdsSampled, 1, p.pop.herds);
        if (Given(t.herdCut)) p.herdCut = Whole("herd-cut-point", t.herdCut, 1, std::int64_t{p.herdsSampled} + 1);
        else Refuse("--herds-sampled needs --herd-cut-point");
    }
    // A register's own length bounds k once the file is read.
    if (p.mode == Mode::Register && Given(t.herdCut))
        p.herdCut = Whole("herd-cut-point", t.herdCut, 1, std::int64_t{kMaxHerds} + 1);
}

Plan PlanOf(const OptionTexts& t)
{
    Plan p;
    p.mode = ModeOf(t);
    CheckCombinations(t, p.mode);
    ReadPopulation(t, p);
    if (Given(t.herdSens)) {
        p.source = HerdSource::Given;
        p.given = {Probability("herd-sens", t.herdSens), Probability("herd-spec", t.herdSpec)};
    } else {
        p.animal = AnimalOf(t, p.mode);
        p.source = p.mode == Mode::LeastCost ? HerdSource::LeastCost
                   : Given(t.sample)         ? HerdSource::Fixed
                                             : HerdSource::Finder;
        const std::int64_t herd = p.animal.herd > 0 ? p.animal.herd : kMaxHerdSize;
        if (Given(t.sample)) p.sample = Whole("sample", t.sample, 1, herd);
        if (Given(t.cut)) p.cut = Whole("cut-point", t.cut, 1, std::int64_t{p.sample} + 1);
    }
    if (Given(t.costHerd)) p.costs.herd = Number("cost-herd", t.costHerd, 0, kMaxCost, "0 to 1e9");
    if (Given(t.costAnimal)) p.costs.animal = Number("cost-animal", t.costAnimal, 0, kMaxCost, "0 to 1e9");
    const std::string format = Given(t.format) ? Trim(t.format) : "text";
    if (format != "text" && format != "csv") Refuse("format", t.format, "not one of text, csv");
    p.csv = format == "csv";
    if (Given(t.threads)) p.threads = static_cast<unsigned>(Whole("threads", t.threads, 1, kMaxThreads));
    return p;
}

// ------------------------------------------------------------ words and fields

// Full precision: the shortest decimal that reads back as the double.
std::string Field(double x)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}
std::string Field(std::int32_t n) { return std::to_string(n); }

// An input as the user typed it, without an exponent.
std::string Decimal(double x)
{
    char text[400];
    return std::string(text, std::to_chars(text, text + sizeof text, x, std::chars_format::fixed).ptr);
}

std::string Wrapped(const std::string& text)
{
    std::string out, line, word;
    auto flushWord = [&] {
        if (word.empty()) return;
        if (!line.empty() && line.size() + 1 + word.size() > kWrapWidth) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        word.clear();
    };
    for (char ch : text) {
        if (ch == ' ' || ch == '\n') flushWord();
        else word += ch;
    }
    flushWord();
    return out + line + "\n";
}

// ------------------------------------------------------------ the herd test

struct HerdChoice {
    bool found = true;  // false: no herd design meets the herd targets
    HerdTest test;
    std::int32_t sample = 0, cut = 0;  // 0 when the herd test was given
    std::string words;                 // how each sampled herd is tested
};

// The animal test; a register's herds have each their own size (herd 0).
std::string AnimalWords(const AnimalTest& a)
{
    const std::string herd =
        a.model == design::Model::Binomial || a.herd == 0 ? "" : " in herds of " + Field(a.herd) + " animals";
    return std::string(design::ModelName(a.model)) + " model" + herd + ", design prevalence " +
           Decimal(a.prevalence) + " within an infected herd, a test of sensitivity " + Decimal(a.sens) +
           " and specificity " + Decimal(a.spec);
}

std::string DesignWords(std::int32_t n, std::int32_t c, const std::string& hse, const std::string& hsp)
{
    return Field(n) + " animals a herd, the herd positive at " + Field(c) + " or more reactors (herd sensitivity " +
           hse + ", herd specificity " + hsp + ")";
}

// The herd test of the evaluate and design modes.
HerdChoice ChooseHerdTest(const Plan& p, const OptionTexts& t)
{
    HerdChoice h;
    if (p.source == HerdSource::Given) {
        h.test = p.given;
        h.words = "each sampled herd tested with a herd test of herd sensitivity " + Trim(t.herdSens) +
                  " and herd specificity " + Trim(t.herdSpec);
        return h;
    }
    if (p.source == HerdSource::Fixed) {
        const design::HerdProbabilities v = design::EvaluateDesign(p.animal, p.sample, p.cut);
        h.test = {v.hsens, v.hspec};
        h.sample = p.sample;
        h.cut = p.cut;
        h.words = "each sampled herd tested with " + DesignWords(p.sample, p.cut, CutProbability(v.hsens),
                                                                  CutProbability(v.hspec)) + "; " + AnimalWords(p.animal);
        return h;
    }
    design::DesignControl dc;
    dc.threads = p.threads;
    const auto a = design::FindDesign(p.animal, dc);
    const std::string targets = "herd sensitivity at least " + Decimal(p.animal.targetSens) +
                                " and herd specificity at least " + Decimal(p.animal.targetSpec);
    if (!a->found) {
        h.found = false;
        h.words = "No sample of up to " + Field(a->maxSample) + " animals reaches the herd targets (" + targets +
                  "); " + AnimalWords(p.animal) + ".";
        return h;
    }
    h.test = {a->design.hsens, a->design.hspec};
    h.sample = a->design.sampleSize;
    h.cut = a->design.cutPoint;
    h.words = "each sampled herd tested with the smallest herd design reaching " + targets + ": " +
              DesignWords(h.sample, h.cut, ShownProbability(h.test.hsens, p.animal.targetSens, true),
                          ShownProbability(h.test.hspec, p.animal.targetSpec, true)) +
              "; " + AnimalWords(p.animal);
    return h;
}

// ------------------------------------------------------------ answers

struct Output {
    std::string answer;  // text or CSV
    std::string herds;   // --herds-out
    bool found = true;
};

std::string PopulationWords(const Plan& p, const std::string& prevalenceText)
{
    return "A population of " + Field(p.pop.herds) + " herds with " + Field(p.pop.infected) +
           " infected (herd prevalence " + Trim(prevalenceText) + ")";
}

std::string TargetWords(const Targets& t)
{
    return "Targets: survey sensitivity at least " + Decimal(t.sens) + " and survey specificity at least " +
           Decimal(t.spec) + ".";
}

std::string SurveyFigures(const SurveyRow& r, const Targets& t)
{
    return "survey sensitivity " + ShownProbability(r.sens, t.sens, r.sensMeets) + " and specificity " +
           ShownProbability(r.spec, t.spec, r.specMeets);
}

// The CSV row of an answer; the herd columns from the herd choice.
std::string AnswerRow(const Plan& p, const SurveyRow& r, std::optional<std::int32_t> from, const HerdChoice& h,
                      std::optional<double> cost)
{
    const auto opt = [](const auto& v) { return v ? Field(*v) : std::string(); };
    const bool design = h.sample > 0;
    return Field(p.pop.herds) + "," + Field(p.pop.infected) + "," + Field(r.herdsSampled) + "," + Field(r.cutPoint) +
           "," + Field(r.sens) + "," + Field(r.spec) + "," + opt(from) + "," + (design ? Field(h.sample) : "") + "," +
           (design ? Field(h.cut) : "") + "," + Field(h.test.hsens) + "," + Field(h.test.hspec) + "," + opt(cost) +
           "\n";
}

std::string LargerWords(const SurveyDesign& d)
{
    const std::string upTo = " up to " + Field(d.maxHerds);
    if (d.design.herdsSampled == d.maxHerds) return " No larger number of herds was considered.";
    if (!d.allLargerMeetFrom)
        return " Larger numbers do not all meet both targets: " + Field(d.maxHerds) + " herds do not.";
    if (*d.allLargerMeetFrom == d.design.herdsSampled) return " Every larger number" + upTo + " also meets both targets.";
    return " Not every larger number of herds meets both targets: every number from " + Field(*d.allLargerMeetFrom) +
           upTo + " does.";
}

Output Evaluate(const Plan& p, const OptionTexts& t, const HerdChoice& h)
{
    const SurveyRow r = EvaluateSurvey(p.pop, h.test, p.herdsSampled, *p.herdCut, p.targets);
    if (p.csv) return {std::string(kAnswerHeader) + AnswerRow(p, r, std::nullopt, h, std::nullopt), "", true};
    const std::string text = PopulationWords(p, t.herdPrevalence) + ". Sample " + Field(r.herdsSampled) + " of " +
                             Field(p.pop.herds) + " herds, " + h.words + ", and declare the population positive at " +
                             Field(r.cutPoint) + " or more positive herds: " + SurveyFigures(r, p.targets) + ". " +
                             TargetWords(p.targets) + (r.sensMeets && r.specMeets ? " Both are met." : " Not both are met.");
    return {Wrapped(text), "", true};
}

Output Design(const Plan& p, const OptionTexts& t, const HerdChoice& h, const Control& control)
{
    const SurveyDesign d = *DesignSurvey(p.pop, h.test, p.targets, p.maxHerds, control);
    if (p.csv)
        return {std::string(kAnswerHeader) + (d.found ? AnswerRow(p, d.design, d.allLargerMeetFrom, h, std::nullopt)
                                                     : kEmptyAnswer),
                "", d.found};
    std::string text = PopulationWords(p, t.herdPrevalence) + "; " + h.words + ". " + TargetWords(p.targets);
    if (!d.found)
        return {Wrapped(text + " No number of herds up to " + Field(p.maxHerds) + " meets both targets."), "", false};
    text += " Sample " + Field(d.design.herdsSampled) + " of " + Field(p.pop.herds) +
            " herds and declare the population positive at " + Field(d.design.cutPoint) +
            " or more positive herds: " + SurveyFigures(d.design, p.targets) + "." + LargerWords(d);
    return {Wrapped(text), "", true};
}

std::string CostWords(const Costs& c)
{
    return "Costs: " + Decimal(c.herd) + " a herd and " + Decimal(c.animal) + " an animal tested.";
}

std::string TableRow(const CostChoice& c)
{
    if (!c.survey.found) return Field(c.sampleSize) + ",,,,,,\n";
    return Field(c.sampleSize) + "," + Field(c.cutPoint) + "," + Field(c.herd.hsens) + "," + Field(c.herd.hspec) +
           "," + Field(c.survey.design.herdsSampled) + "," + Field(c.survey.design.cutPoint) + "," + Field(c.cost) +
           "\n";
}

std::string TableText(const std::vector<CostChoice>& rows)
{
    char line[200];
    std::snprintf(line, sizeof line, "%11s  %9s  %16s  %16s  %13s  %14s  %14s\n", "sample_size", "cut_point",
                  "herd_sensitivity", "herd_specificity", "herds_sampled", "herd_cut_point", "cost");
    std::string out = line;
    for (const CostChoice& c : rows) {
        if (!c.survey.found) {
            std::snprintf(line, sizeof line, "%11d  %9s\n", c.sampleSize, "none");
        } else {
            std::snprintf(line, sizeof line, "%11d  %9d  %16s  %16s  %13d  %14d  %14s\n", c.sampleSize, c.cutPoint,
                          CutProbability(c.herd.hsens, 12).c_str(), CutProbability(c.herd.hspec, 12).c_str(),
                          c.survey.design.herdsSampled, c.survey.design.cutPoint, Field(c.cost).c_str());
        }
        out += line;
    }
    return out;
}

Output LeastCostAnswer(const Plan& p, const OptionTexts& t, const Control& control, bool table)
{
    if (table) {
        const auto rows = *LeastCostTable(p.pop, p.animal, p.costs, p.targets, p.maxHerds, control);
        bool any = false;
        std::string out = p.csv ? kTableHeader : "";
        for (const CostChoice& c : rows) {
            any = any || c.survey.found;
            if (p.csv) out += TableRow(c);
        }
        return {p.csv ? out : TableText(rows), "", any};
    }
    const auto best = *LeastCost(p.pop, p.animal, p.costs, p.targets, p.maxHerds, control);
    if (p.csv) {
        if (!best) return {std::string(kAnswerHeader) + kEmptyAnswer, "", false};
        HerdChoice h{true, best->herd, best->sampleSize, best->cutPoint, ""};
        return {std::string(kAnswerHeader) + AnswerRow(p, best->survey.design, best->survey.allLargerMeetFrom, h,
                                                       best->cost),
                "", true};
    }
    std::string text = PopulationWords(p, t.herdPrevalence) + "; " + AnimalWords(p.animal) + ". " +
                       TargetWords(p.targets) + " " + CostWords(p.costs);
    if (!best)
        return {Wrapped(text + " No herd design with up to " + Field(LargestAnimalSample(p.animal)) +
                        " animals meets both targets with up to " + Field(p.maxHerds) + " herds."),
                "", false};
    text += " The least cost, " + Decimal(best->cost) + ", is to sample " + Field(best->survey.design.herdsSampled) +
            " of " + Field(p.pop.herds) + " herds, " +
            DesignWords(best->sampleSize, best->cutPoint, CutProbability(best->herd.hsens),
                        CutProbability(best->herd.hspec)) +
            ", and declare the population positive at " + Field(best->survey.design.cutPoint) +
            " or more positive herds: " + SurveyFigures(best->survey.design, p.targets) + "." +
            LargerWords(best->survey);
    return {Wrapped(text), "", true};
}

// ------------------------------------------------------------ registers

// A CSV field: quoted where it holds a comma or a quote.
std::string CsvText(const std::string& text)
{
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char ch : text) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + "\"";
}

std::string HerdsCsv(const HerdRegister& reg, const std::vector<HerdPlan>& plans)
{
    std::string out = kHerdsHeader;
    for (const std::string& name : reg.keptHeader) out += "," + name;
    out += "\n";
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const HerdPlan& h = plans[i];
        out += reg.ids[i] + "," + Field(h.herdSize) + "," + Field(h.sampleSize) + "," + Field(h.cutPoint) + "," +
               Field(h.test.hsens) + "," + Field(h.test.hspec) + "," + CsvText(HerdNoteText(h.note));
        for (const std::string& field : reg.kept[i]) out += "," + field;
        out += "\n";
    }
    return out;
}

std::string RuleWords(const Plan& p)
{
    if (p.sample == 0)
        return "each with the smallest herd design for its size reaching herd sensitivity at least " +
               Decimal(p.animal.targetSens) + " and herd specificity at least " + Decimal(p.animal.targetSpec);
    const std::string cut = p.cut > 0 ? "at " + Field(p.cut) + " or more reactors"
                                      : "at the smallest cut-point reaching herd specificity " +
                                            Decimal(p.animal.targetSpec);
    return "each by sampling " + Field(p.sample) + " animals (the whole herd where it is smaller), positive " + cut;
}

Output RegisterOutput(const Plan& p, const OptionTexts& t, const HerdRegister& reg, const Control& control)
{
    HerdPlanRule rule;
    rule.animal = p.animal;
    if (p.sample > 0) rule.sample = p.sample;
    if (p.cut > 0) rule.cut = p.cut;
    const std::vector<HerdPlan> plans = *PlanHerds(reg.sizes, rule, control);
    std::vector<HerdTest> tests;
    std::size_t noted = 0;
    for (const HerdPlan& h : plans) {
        tests.push_back(h.test);
        noted += h.note != HerdNote::None;
    }
    const RegisterAnswer a = RegisterSurvey(tests, p.prevalence, p.targets, p.herdCut, control);
    Output out{"", HerdsCsv(reg, plans), a.found};
    const std::string herds = Field(a.herds);
    if (p.csv) {
        out.answer = std::string(kAnswerHeader) + (a.found ? herds + ",," + herds + "," + Field(a.row.cutPoint) + "," +
                                                                 Field(a.row.sens) + "," + Field(a.row.spec) + ",,,,,,\n"
                                                           : kEmptyAnswer);
        return out;
    }
    const long double none = std::exp(static_cast<long double>(a.herds) * std::log1p(-static_cast<long double>(p.prevalence)));
    std::string text = "A register of " + herds + " herds, each infected independently with probability " +
                       Trim(t.herdPrevalence) + "; every listed herd is tested, " + RuleWords(p) + "; " +
                       AnimalWords(p.animal) + ". " + TargetWords(p.targets);
    if (noted > 0)
        text += " " + std::to_string(noted) + (noted == 1 ? " herd carries" : " herds carry") +
                " a note (see --herds-out).";
    if (!a.found) {
        text += " No number of positive herds meets both targets: at " + Field(a.row.cutPoint) +
                ", the fewest whose survey specificity reaches its target, " + SurveyFigures(a.row, p.targets) + ".";
        out.answer = Wrapped(text);
        return out;
    }
    text += " Declare the population positive at " + Field(a.row.cutPoint) + " or more positive herds: survey "
            "sensitivity " + ShownProbability(a.row.sens, p.targets.sens, a.row.sensMeets) +
            " (which includes the chance, " + CutProbability(static_cast<double>(none)) +
            ", that no listed herd is infected) and specificity " +
            ShownProbability(a.row.spec, p.targets.spec, a.row.specMeets) + ".";
    out.answer = Wrapped(text);
    return out;
}

HerdRegister ReadRegister(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw std::runtime_error(path + ": read failed");
    try {
        return ParseRegister(text.str());
    } catch (const RegisterError& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

// ------------------------------------------------------------ the run

Output Compute(const Plan& p, const OptionTexts& t, const Control& control)
{
    if (p.mode == Mode::Register) {
        const HerdRegister reg = ReadRegister(t.registerFile);
        if (p.herdCut && *p.herdCut > static_cast<std::int64_t>(reg.sizes.size()) + 1)
            Refuse("herd-cut-point", t.herdCut,
                   "out of range (1 to " + std::to_string(reg.sizes.size() + 1) + " for this register)");
        return RegisterOutput(p, t, reg, control);
    }
    if (p.mode == Mode::LeastCost) return LeastCostAnswer(p, t, control, t.table);
    const HerdChoice h = ChooseHerdTest(p, t);
    if (!h.found)
        return {p.csv ? std::string(kAnswerHeader) + kEmptyAnswer : Wrapped(h.words), "", false};
    return p.mode == Mode::Evaluate ? Evaluate(p, t, h) : Design(p, t, h, control);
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

void Emit(const std::string& bytes, const std::string& output)
{
    if (!output.empty()) return Save(output, bytes);
    WriteStandardOutput(bytes);
}

void AddOptions(CLI::App& app, OptionTexts& t)
{
    const auto add = [&](const char* name, std::string& to, const char* help, const char* type) {
        app.add_option(name, to, help)->type_name(type);
    };
    add("--herds", t.herds, "Herds in the population, 1 to 1000000", "H");
    add("--herd-prevalence", t.herdPrevalence, "Design herd prevalence, above 0, at most 1", "P");
    add("--herds-sampled", t.herdsSampled, "Evaluate: herds sampled, 1 to H", "M");
    add("--herd-cut-point", t.herdCut, "Evaluate or register: positive herds at which the population is positive",
        "K");
    add("--max-herds", t.maxHerds, "Largest number of herds considered, 1 to H (default H)", "M");
    add("--herd-sens", t.herdSens, "Herd sensitivity of the herd test, 0 to 1 (with --herd-spec)", "X");
    add("--herd-spec", t.herdSpec, "Herd specificity of the herd test, 0 to 1 (with --herd-sens)", "X");
    add("--herd-size", t.herdSize, "Animals in a herd, 1 to 1000000 (the animal test)", "N");
    add("--sample", t.sample, "Animals sampled in a herd, 1 to the herd size (with --cut-point)", "N");
    add("--cut-point", t.cut, "Reactors at which a herd is positive, 1 to n + 1", "C");
    add("--sens", t.sens, "Sensitivity of the animal test, 0 to 1 (default 0.9)", "X");
    add("--spec", t.spec, "Specificity of the animal test, 0 to 1 (default 0.99)", "X");
    add("--prevalence", t.prevalence, "Design prevalence within an infected herd, 0 to 1 (default 0.01)", "P");
    add("--model", t.model, "exact (default with a herd size), hypergeometric or binomial",
        "binomial|hypergeometric|exact");
    add("--target-herd-sens", t.targetHerdSens, "Target herd sensitivity of the herd design (default 0.95)", "X");
    add("--target-herd-spec", t.targetHerdSpec, "Target herd specificity of the herd design (default 0.95)", "X");
    add("--target-survey-sens", t.targetSurveySens, "Target survey sensitivity (default 0.95)", "X");
    add("--target-survey-spec", t.targetSurveySpec, "Target survey specificity (default 0.95)", "X");
    add("--cost-herd", t.costHerd, "Least cost: cost per herd sampled, 0 to 1e9", "X");
    add("--cost-animal", t.costAnimal, "Least cost: cost per animal tested, 0 to 1e9", "X");
    add("--register", t.registerFile, "A CSV of herds with a herd_size column (and herd_id): every herd tested",
        "FILE");
    add("--herds-out", t.herdsOut, "Register: one row per herd into FILE", "FILE");
    app.add_flag("--table", t.table, "Least cost: the least cost for each sample size n");
    add("--format", t.format, "text (default) or csv", "text|csv");
    add("-o,--output", t.output, "Write the answer to FILE (replaced only when complete)", "FILE");
    add("--threads", t.threads, "Threads for the computation (default: every core)", "N");
}

constexpr char kFooter[] =
    "Modes: --register FILE a herd register; --herds-sampled evaluate; --cost-herd or --cost-animal with\n"
    "the animal test and no --sample least cost; otherwise the design.\n"
    "Examples:\n"
    "  pravex-survey --herds 1000 --herd-prevalence 0.02 --herd-sens 0.95 --herd-spec 0.99\n"
    "  pravex-survey --herds 1000 --herd-prevalence 0.02 --herd-size 200 --sens 0.9 --spec 0.99 --prevalence 0.05\n"
    "  pravex-survey --herds 10000 --herd-prevalence 0.02 --herd-size 2000 --sens 0.9 --spec 0.99 \\\n"
    "      --prevalence 0.05 --cost-herd 100 --cost-animal 2\n"
    "  pravex-survey --register herds.csv --herd-prevalence 0.01 --prevalence 0.05 --herds-out plan.csv\n"
    "Exit status: 0 an answer, 3 nothing meets the targets, 2 a bad option or value, 1 a file error.";

int Run(int argc, char** argv)
{
    CLI::App app{"Pravex survey: surveys of many herds, each tested with a herd test, declared positive\n"
                 "at k or more positive herds.",
                 kProgram};
    app.set_version_flag("--version", std::string(kProgram) + " " + PRAVEX_VERSION);
    OptionTexts t;
    AddOptions(app, t);
    app.footer(kFooter);
    const auto usage = [&](const std::string& message) {
        std::cerr << kProgram << ": " << message << " (see " << kProgram << " --help)\n";
        return kExitUsage;
    };
    if (const auto misread = MisreadOptionValue(app, argc, argv)) return usage(*misread);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        // --help and --version: their text is output like an answer, failures and all.
        std::ostringstream text;
        const int status = app.exit(e, text, std::cerr);
        try {
            WriteStandardOutput(text.str());
        } catch (const StandardOutputError& failure) {
            std::cerr << kProgram << ": " << failure.what() << "\n";
            return kExitFile;
        }
        return status;
    } catch (const CLI::ParseError& e) {
        return usage(e.what());
    }
    Plan plan;
    try {
        plan = PlanOf(t);
    } catch (const UsageError& e) {
        return usage(e.message);
    }
    try {
        const Output out = ComputeWithProgress(plan, t);
        Emit(out.answer, t.output);
        if (!t.herdsOut.empty()) Save(t.herdsOut, out.herds);
        return out.found ? kExitFound : kExitNone;
    } catch (const UsageError& e) {
        return usage(e.message);
    } catch (const std::exception& e) {
        std::cerr << kProgram << ": " << e.what() << "\n";
    }
    return kExitFile;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
