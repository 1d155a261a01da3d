// The survey's answers in words and as CSV, for pravex-survey and the Survey
// window alike.
#include "survey/surveyanswer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "csv/csvrow.h"
#include "design/paragraph.h"
#include "numberfields/decimals.h"
#include "design/shownvalue.h"

namespace pravex::survey {

namespace {

using design::CutProbability;
using design::ShownProbability;
using design::Counted;
using design::Wrapped;

constexpr char kEmptyAnswer[] = ",,,,,,,,,,,\n";

// ------------------------------------------------------------ words and fields

// Full precision: the shortest decimal that reads back as the double.
std::string CsvCell(double x) { return ShortestDecimal(x); }
std::string CsvCell(std::int32_t n) { return std::to_string(n); }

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
        a.model == design::Model::Binomial || a.herd == 0 ? "" : " in herds of " + Counted(a.herd, "animal", "animals");
    return std::string(design::ModelName(a.model)) + " model" + herd + ", design prevalence " +
           PlainDecimal(a.prevalence) + " within an infected herd, a test of sensitivity " + PlainDecimal(a.sens) +
           " and specificity " + PlainDecimal(a.spec);
}

std::string DesignWords(std::int32_t n, std::int32_t c, const std::string& hse, const std::string& hsp)
{
    return Counted(n, "animal", "animals") + " a herd, the herd positive at " + CsvCell(c) + " or more reactors (herd sensitivity " +
           hse + ", herd specificity " + hsp + ")";
}

// The herd test of the evaluate and design modes.
std::optional<HerdChoice> ChooseHerdTest(const SurveyPlan& p, const Control& control)
{
    HerdChoice h;
    if (p.source == HerdSource::Given) {
        h.test = p.given;
        h.words = "each sampled herd tested with a herd test of herd sensitivity " + p.givenSensText +
                  " and herd specificity " + p.givenSpecText;
        return h;
    }
    if (p.source == HerdSource::Fixed) {
        h.test = HerdTest::FromTails(design::EvaluateTails(p.animal, p.sample, p.cut));
        h.sample = p.sample;
        h.cut = p.cut;
        h.words = "each sampled herd tested with " + DesignWords(p.sample, p.cut, CutProbability(h.test.hsens),
                                                                  CutProbability(h.test.hspec)) + "; " + AnimalWords(p.animal);
        return h;
    }
    design::DesignControl dc;
    dc.threads = control.threads;
    dc.cancel = control.cancel;
    const auto a = design::FindDesign(p.animal, dc);
    if (!a) return std::nullopt;  // cancelled
    const std::string targets = "herd sensitivity at least " + PlainDecimal(p.animal.targetSens) +
                                " and herd specificity at least " + PlainDecimal(p.animal.targetSpec);
    if (!a->found) {
        h.found = false;
        h.words = "No sample of up to " + Counted(a->maxSample, "animal", "animals") + " reaches the herd targets (" + targets +
                  "); " + AnimalWords(p.animal) + ".";
        return h;
    }
    h.sample = a->design.sampleSize;
    h.cut = a->design.cutPoint;
    h.test = HerdTest::FromTails(design::EvaluateTails(p.animal, h.sample, h.cut));  // the same HSe and HSp
    h.words = "each sampled herd tested with the smallest herd design reaching " + targets + ": " +
              DesignWords(h.sample, h.cut, ShownProbability(h.test.hsens, p.animal.targetSens, true),
                          ShownProbability(h.test.hspec, p.animal.targetSpec, true)) +
              "; " + AnimalWords(p.animal);
    return h;
}

// ------------------------------------------------------------ answers


std::string PopulationWords(const SurveyPlan& p)
{
    return "A population of " + Counted(p.pop.herds, "herd", "herds") + " with " + CsvCell(p.pop.infected) +
           " infected (herd prevalence " + p.prevalenceText + ")";
}

std::string TargetWords(const Targets& t)
{
    return "Targets: survey sensitivity at least " + PlainDecimal(t.sens) + " and survey specificity at least " +
           PlainDecimal(t.spec) + ".";
}

std::string SurveyFigures(const SurveyRow& r, const Targets& t)
{
    return "survey sensitivity " + ShownProbability(r.sens, t.sens, r.sensMeets) + " and specificity " +
           ShownProbability(r.spec, t.spec, r.specMeets);
}

// The CSV row of an answer; the herd columns from the herd choice.
std::string AnswerRow(const SurveyPlan& p, const SurveyRow& r, std::optional<std::int32_t> from, const HerdChoice& h,
                      std::optional<double> cost)
{
    const auto designed = [&h](std::int64_t n) { return h.sample > 0 ? std::optional(n) : std::nullopt; };
    const std::optional<std::int64_t> larger = from;
    return csv::CsvRow()
        .Count(p.pop.herds)
        .Count(p.pop.infected)
        .Count(r.herdsSampled)
        .Count(r.cutPoint)
        .Number(r.sens)
        .Number(r.spec)
        .Count(larger)
        .Count(designed(h.sample))
        .Count(designed(h.cut))
        .Number(h.test.hsens)
        .Number(h.test.hspec)
        .Number(cost)
        .Line();
}

std::string LargerWords(const SurveyDesign& d)
{
    const std::string upTo = " up to " + CsvCell(d.maxHerds);
    if (d.design.herdsSampled == d.maxHerds) return " No larger number of herds was considered.";
    if (!d.allLargerMeetFrom)
        return " Larger numbers do not all meet both targets: " + Counted(d.maxHerds, "herd does", "herds do") + " not.";
    if (*d.allLargerMeetFrom == d.design.herdsSampled) return " Every larger number" + upTo + " also meets both targets.";
    return " Not every larger number of herds meets both targets: every number from " + CsvCell(*d.allLargerMeetFrom) +
           upTo + " does.";
}

SurveyOutput Evaluate(const SurveyPlan& p, const HerdChoice& h)
{
    const SurveyRow r = EvaluateSurvey(p.pop, h.test, p.herdsSampled, *p.herdCut, p.targets);
    SurveyOutput out;
    out.csv = std::string(kAnswerHeader) + AnswerRow(p, r, std::nullopt, h, std::nullopt);
    out.herdTest = h.test;
    out.evaluated = r;
    const std::string text = PopulationWords(p) + ". Sample " + CsvCell(r.herdsSampled) + " of " +
                             Counted(p.pop.herds, "herd", "herds") + ", " + h.words + ", and declare the population positive at " +
                             CsvCell(r.cutPoint) + " or more positive herds: " + SurveyFigures(r, p.targets) + ". " +
                             TargetWords(p.targets) + (r.sensMeets && r.specMeets ? " Both are met." : " Not both are met.");
    out.text = Wrapped(text);
    return out;
}

std::optional<SurveyOutput> Design(const SurveyPlan& p, const HerdChoice& h, const Control& control)
{
    const std::optional<SurveyDesign> found = DesignSurvey(p.pop, h.test, p.targets, p.maxHerds, control);
    if (!found) return std::nullopt;
    const SurveyDesign& d = *found;
    SurveyOutput out;
    out.csv = std::string(kAnswerHeader) +
              (d.found ? AnswerRow(p, d.design, d.allLargerMeetFrom, h, std::nullopt) : kEmptyAnswer);
    out.found = d.found;
    out.herdTest = h.test;
    out.design = d;
    std::string text = PopulationWords(p) + "; " + h.words + ". " + TargetWords(p.targets);
    if (!d.found) {
        out.text = Wrapped(text + " No number of herds up to " + CsvCell(p.maxHerds) + " meets both targets.");
        return out;
    }
    text += " Sample " + CsvCell(d.design.herdsSampled) + " of " + Counted(p.pop.herds, "herd", "herds") +
            " and declare the population positive at " + CsvCell(d.design.cutPoint) +
            " or more positive herds: " + SurveyFigures(d.design, p.targets) + "." + LargerWords(d);
    out.text = Wrapped(text);
    return out;
}

std::string CostWords(const Costs& c)
{
    return "Costs: " + PlainDecimal(c.herd) + " a herd and " + PlainDecimal(c.animal) + " an animal tested.";
}

std::string TableRow(const CostChoice& c)
{
    csv::CsvRow row;
    row.Count(c.sampleSize);
    if (!c.survey.found) return row.Empty().Empty().Empty().Empty().Empty().Empty().Line();
    return row.Count(c.cutPoint)
        .Number(c.herd.hsens)
        .Number(c.herd.hspec)
        .Count(c.survey.design.herdsSampled)
        .Count(c.survey.design.cutPoint)
        .Number(c.cost)
        .Line();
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
                          c.survey.design.herdsSampled, c.survey.design.cutPoint, CsvCell(c.cost).c_str());
        }
        out += line;
    }
    return out;
}

std::optional<SurveyOutput> CostTableAnswer(const SurveyPlan& p, const Control& control)
{
    auto rows = LeastCostTable(p.pop, p.animal, p.costs, p.targets, p.maxHerds, control);
    if (!rows) return std::nullopt;
    SurveyOutput out;
    out.found = std::any_of(rows->begin(), rows->end(), [](const CostChoice& c) { return c.survey.found; });
    out.csv = CostTableCsv(*rows);
    out.text = TableText(*rows);
    out.costTable = std::move(*rows);
    return out;
}

std::optional<SurveyOutput> LeastCostAnswer(const SurveyPlan& p, const Control& control)
{
    if (p.table) return CostTableAnswer(p, control);
    const auto found = LeastCost(p.pop, p.animal, p.costs, p.targets, p.maxHerds, control);
    if (!found) return std::nullopt;
    const std::optional<CostChoice>& best = *found;
    SurveyOutput out;
    out.found = best.has_value();
    out.leastCost = best;
    out.csv = std::string(kAnswerHeader) + kEmptyAnswer;
    if (best) {
        const HerdChoice h{true, best->herd, best->sampleSize, best->cutPoint, ""};
        out.csv = std::string(kAnswerHeader) +
                  AnswerRow(p, best->survey.design, best->survey.allLargerMeetFrom, h, best->cost);
        out.herdTest = best->herd;
    }
    std::string text = PopulationWords(p) + "; " + AnimalWords(p.animal) + ". " +
                       TargetWords(p.targets) + " " + CostWords(p.costs);
    if (!best) {
        out.text = Wrapped(text + " No herd design with up to " + Counted(LargestAnimalSample(p.animal), "animal", "animals") +
                           " meets both targets with up to " + Counted(p.maxHerds, "herd", "herds") + ".");
        return out;
    }
    text += " The least cost, " + PlainDecimal(best->cost) + ", is to sample " + CsvCell(best->survey.design.herdsSampled) +
            " of " + Counted(p.pop.herds, "herd", "herds") + ", " +
            DesignWords(best->sampleSize, best->cutPoint, CutProbability(best->herd.hsens),
                        CutProbability(best->herd.hspec)) +
            ", and declare the population positive at " + CsvCell(best->survey.design.cutPoint) +
            " or more positive herds: " + SurveyFigures(best->survey.design, p.targets) + "." +
            LargerWords(best->survey);
    out.text = Wrapped(text);
    return out;
}

// ------------------------------------------------------------ registers

const char* HerdsTableName(const SurveyPlan& p)
{
    return p.herdsTableAt == HerdsTableAt::Button ? kSaveHerdsButton : kHerdsOutOption;
}

// A register column's name as a header compares it: blanks around it and
// the quotes of a quoted name left out.
std::string ColumnName(std::string_view written)
{
    const auto first = written.find_first_not_of(" \t");
    if (first == std::string_view::npos) return "";
    written = written.substr(first, written.find_last_not_of(" \t") - first + 1);
    if (written.size() < 2 || written.front() != '"' || written.back() != '"') return std::string(written);
    std::string name;
    for (std::size_t i = 1; i + 1 < written.size(); ++i) {
        name += written[i];
        if (written[i] == '"') ++i;  // "" is one quote
    }
    return name;
}

// The register's other columns that the per-herd table keeps: one named like
// a column Pravex writes (a plan fed back in as a register, a second
// herd_size) is replaced by Pravex's, so no name comes out twice.
struct KeptColumns {
    std::vector<bool> kept;              // per column of reg.keptHeader
    std::vector<std::string> replaced;   // the replaced names, each once, in the register's order
};

KeptColumns KeptColumnsOf(const HerdRegister& reg)
{
    std::vector<std::string> written;
    const std::string_view header = kHerdsHeader;
    for (std::size_t start = 0; start <= header.size();) {
        const std::size_t end = std::min(header.find(',', start), header.size());
        written.emplace_back(header.substr(start, end - start));
        start = end + 1;
    }
    KeptColumns k;
    for (const std::string& column : reg.keptHeader) {
        const std::string name = ColumnName(column);
        const bool clashes = std::find(written.begin(), written.end(), name) != written.end();
        k.kept.push_back(!clashes);
        if (clashes && std::find(k.replaced.begin(), k.replaced.end(), name) == k.replaced.end())
            k.replaced.push_back(name);
    }
    return k;
}

std::string HerdsCsv(const HerdRegister& reg, const std::vector<HerdPlan>& plans, const KeptColumns& columns)
{
    // The kept columns as the register wrote them, quotes and all.
    csv::CsvRow header;
    header.Cell(kHerdsHeader);
    for (std::size_t c = 0; c < reg.keptHeader.size(); ++c)
        if (columns.kept[c]) header.Cell(reg.keptHeader[c]);
    std::string out = header.Line();
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const HerdPlan& h = plans[i];
        csv::CsvRow row;
        row.Cell(reg.ids[i])
            .Count(h.herdSize)
            .Count(h.sampleSize)
            .Count(h.cutPoint)
            .Number(h.test.hsens)
            .Number(h.test.hspec)
            .Text(HerdNoteText(h.note));
        for (std::size_t c = 0; c < reg.kept[i].size(); ++c)
            if (columns.kept[c]) row.Cell(reg.kept[i][c]);
        out += row.Line();
    }
    return out;
}

// "a, b and c".
std::string Listed(const std::vector<std::string>& names)
{
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

std::string ReplacedWords(const SurveyPlan& p, const KeptColumns& columns)
{
    if (columns.replaced.empty()) return "";
    const bool one = columns.replaced.size() == 1;
    return std::string(" The register's ") + (one ? "column " : "columns ") + Listed(columns.replaced) +
           (one ? " is" : " are") + " replaced by Pravex's own (see " + HerdsTableName(p) + ").";
}

std::string RuleWords(const SurveyPlan& p)
{
    if (p.sample == 0)
        return "each with the smallest herd design for its size reaching herd sensitivity at least " +
               PlainDecimal(p.animal.targetSens) + " and herd specificity at least " + PlainDecimal(p.animal.targetSpec);
    const std::string cut = p.cut > 0 ? "at " + CsvCell(p.cut) + " or more reactors"
                                      : "at the smallest cut-point reaching herd specificity " +
                                            PlainDecimal(p.animal.targetSpec);
    return "each by sampling " + Counted(p.sample, "animal", "animals") + " (the whole herd where it is smaller), positive " + cut;
}

// The register's two stages, the plans and the sums, reported as one run
// that never goes back: the plans the first `planShare` of it, the sums the
// rest. A design search per herd size outweighs the sums over the herds; a
// fixed sample is one evaluation a size, about as much as the sums.
constexpr std::int64_t kStageUnits = 1'000'000;
constexpr double kTargetsPlanShare = 0.9, kFixedPlanShare = 0.5;

Control StageOf(const Control& control, double from, double to)
{
    Control stage = control;
    if (!control.progress) return stage;
    stage.progress = [&control, from, to](std::int64_t done, std::int64_t total) {
        const double share = total > 0 ? static_cast<double>(std::clamp<std::int64_t>(done, 0, total)) / static_cast<double>(total) : 0;
        control.progress(static_cast<std::int64_t>((from + (to - from) * share) * static_cast<double>(kStageUnits)), kStageUnits);
    };
    return stage;
}

std::optional<SurveyOutput> RegisterOutput(const SurveyPlan& p, const HerdRegister& reg, const Control& control)
{
    HerdPlanRule rule;
    rule.animal = p.animal;
    if (p.sample > 0) rule.sample = p.sample;
    if (p.cut > 0) rule.cut = p.cut;
    const double planShare = rule.sample ? kFixedPlanShare : kTargetsPlanShare;
    const std::optional<std::vector<HerdPlan>> planned = PlanHerds(reg.sizes, rule, StageOf(control, 0, planShare));
    if (!planned || (control.cancel && control.cancel->load())) return std::nullopt;
    const std::vector<HerdPlan>& plans = *planned;
    std::vector<HerdTest> tests;
    std::size_t noted = 0;
    for (const HerdPlan& h : plans) {
        tests.push_back(h.test);
        noted += h.note != HerdNote::None;
    }
    const RegisterAnswer a = RegisterSurvey(tests, p.prevalence, p.targets, p.herdCut, StageOf(control, planShare, 1));
    if (control.cancel && control.cancel->load()) return std::nullopt;
    SurveyOutput out;
    const KeptColumns columns = KeptColumnsOf(reg);
    out.herds = HerdsCsv(reg, plans, columns);
    out.herdPlans = plans;
    out.found = a.found;
    // Every herd sampled: no infected count, no larger number, no herd test.
    const auto row = [&a] {
        return csv::CsvRow().Count(a.herds).Empty().Count(a.herds).Count(a.row.cutPoint).Number(a.row.sens)
            .Number(a.row.spec).Empty().Empty().Empty().Empty().Empty().Empty().Line();
    };
    out.csv = std::string(kAnswerHeader) + (a.found ? row() : kEmptyAnswer);
    const long double none = std::exp(static_cast<long double>(a.herds) * std::log1p(-static_cast<long double>(p.prevalence)));
    std::string text = "A register of " + Counted(a.herds, "herd", "herds") + ", each infected independently with probability " +
                       p.prevalenceText + "; every listed herd is tested, " + RuleWords(p) + "; " +
                       AnimalWords(p.animal) + ". " + TargetWords(p.targets);
    if (noted > 0)
        text += " " + Counted(static_cast<std::int64_t>(noted), "herd carries", "herds carry") + " a note (see " +
                HerdsTableName(p) + ").";
    text += ReplacedWords(p, columns);
    if (!a.found) {
        text += " No number of positive herds meets both targets: at " + CsvCell(a.row.cutPoint) +
                ", the fewest whose survey specificity reaches its target, " + SurveyFigures(a.row, p.targets) + ".";
        out.text = Wrapped(text);
        return out;
    }
    text += " Declare the population positive at " + CsvCell(a.row.cutPoint) + " or more positive herds: survey "
            "sensitivity " + ShownProbability(a.row.sens, p.targets.sens, a.row.sensMeets) +
            " (which includes the chance, " + CutProbability(static_cast<double>(none)) +
            ", that no listed herd is infected) and specificity " +
            ShownProbability(a.row.spec, p.targets.spec, a.row.specMeets) + ".";
    out.text = Wrapped(text);
    return out;
}

}  // namespace

std::string CostTableCsv(const std::vector<CostChoice>& rows)
{
    std::string csv = kTableHeader;
    for (const CostChoice& c : rows) csv += TableRow(c);
    return csv;
}

std::optional<SurveyOutput> AnswerSurvey(const SurveyPlan& p, const HerdRegister* reg, const Control& control)
{
    if (p.mode == Mode::Register) return RegisterOutput(p, *reg, control);
    if (p.mode == Mode::LeastCost) return LeastCostAnswer(p, control);
    const std::optional<HerdChoice> h = ChooseHerdTest(p, control);
    if (!h) return std::nullopt;
    if (!h->found) {
        SurveyOutput out;
        out.text = Wrapped(h->words);
        out.csv = std::string(kAnswerHeader) + kEmptyAnswer;
        out.found = false;
        return out;
    }
    if (p.mode == Mode::Evaluate) return Evaluate(p, *h);
    return Design(p, *h, control);
}

}  // namespace pravex::survey
