// The interpretation's words: what each kind of result lets the paragraph
// say, how a probability shows beside alpha, how the reading is worded and
// how counts take their nouns. Each expected figure is worked out by hand
// from the inputs (the working beside it), not taken from the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/paragraph.h"
#include "design/shownvalue.h"
#include "interpret/interpret.h"
#include "readinginputs.h"

namespace {

using namespace pravex::interpret;

struct Inputs {
    Model model;
    int herd;
    int sample;
    int reactors;
    double sens;
    double spec;
    const char* prevalence;
    double alpha;
    int cut;  // 0: x + 1
    double prior;  // below 0: none
};

InterpretInputs InputsOf(const Inputs& c)
{
    InterpretInputs in =
        testinputs::ReadingOf(c.model, c.herd, c.sample, c.reactors, c.sens, c.spec, c.prevalence, c.cut);
    in.alpha = c.alpha;
    if (c.prior >= 0) in.priorFree = c.prior;
    return in;
}

// The paragraph on one line, as the window shows it unwrapped.
std::string ParagraphOf(const Inputs& c)
{
    const InterpretInputs in = InputsOf(c);
    EXPECT_FALSE(CheckInputs(in));
    return InterpretParagraph(in, Interpret(in));
}

struct TextCase {
    const char* name;
    Inputs inputs;
    std::vector<std::string> says;     // each a part of the paragraph
    std::vector<std::string> saysNot;  // none of these
};

void Check(const TextCase& c)
{
    const std::string text = ParagraphOf(c.inputs);
    for (const std::string& part : c.says) EXPECT_NE(text.find(part), std::string::npos) << c.name << ": " << part << "\n" << text;
    for (const std::string& part : c.saysNot)
        EXPECT_EQ(text.find(part), std::string::npos) << c.name << ": says " << part << "\n" << text;
}

constexpr double kAlpha = 0.05;
constexpr double kNoPrior = -1;

// ---------------------------------------------------------------- beside alpha

// Binomial, x = 0, Sp = 1: P(R <= 0 | infected) = (1 - Se p*)^n.
//  n 39, Se 0.9, p* 0.46: 0.586^39 = 8.8717036188676...e-10 (exact rational
//    power); P(R >= 0 | free) = 1.
//  n 20, Se 0.9, p* 0.43: 0.613^20 = 5.6131867369046...e-05.
//  n 10, Se 0.9, Sp 0.99, p* 0.2: AP = 0.188, 0.812^10 = 0.124612...
TEST(TextsBesideAlpha, SmallValuesAndAlphasInSignificantDigits)
{
    const TextCase cases[] = {
        {"the issue's: 8.8e-10 above alpha 1e-10",
         {Model::Binomial, 0, 39, 0, 0.9, 1, "0.46", 1e-10, 0, kNoPrior},
         {"infected is 8.8e-10, above alpha 1e-10: the herd is not shown free at design prevalence 0.46."},
         {"0.0001", "0.0000000001"}},
        {"a third digit where two would reach alpha",
         {Model::Binomial, 0, 39, 0, 0.9, 1, "0.46", 8.8e-10, 0, kNoPrior},
         {"infected is 8.87e-10, above alpha 8.8e-10"},
         {}},
        {"at or below a small alpha, the confidence to alpha's decimals",
         // 1 - 8.87e-10 = 0.999999999112..., cut to the 11 decimals of 1 - 8.9e-10.
         {Model::Binomial, 0, 39, 0, 0.9, 1, "0.46", 8.9e-10, 0, kNoPrior},
         {"infected is 8.8e-10, at or below alpha 8.9e-10: the herd is shown free at design prevalence 0.46 "
          "with confidence 0.99999999911."},
         {"confidence 1.0000"}},
        {"a small value beside an ordinary alpha",
         // 1 - 5.613e-05 = 0.99994386..., cut to four decimals.
         {Model::Binomial, 0, 20, 0, 0.9, 1, "0.43", kAlpha, 0, kNoPrior},
         {"infected is 5.6e-05, at or below alpha 0.05: the herd is shown free at design prevalence 0.43 with "
          "confidence 0.9999."},
         {"0.0000,"}},
        {"an ordinary value beside a small alpha keeps four decimals",
         {Model::Binomial, 0, 10, 0, 0.9, 0.99, "0.2", 1e-10, 0, kNoPrior},
         {"infected is 0.1246, above alpha 1e-10:"},
         {"0.0000000001"}},
        {"both ordinary: four decimals as before",
         {Model::Binomial, 0, 10, 0, 0.9, 0.99, "0.2", kAlpha, 0, kNoPrior},
         {"infected is 0.1246, above alpha 0.05:"},
         {}},
        {"a small value if free, beside alpha",
         // 20 of 20 reactors if free: 0.01^20 = 1e-40.
         {Model::Binomial, 0, 20, 20, 0.9, 0.99, "0.1", kAlpha, 0, kNoPrior},
         {"if the herd is free is 1e-40, at or below alpha: the result is unlikely in a free herd."},
         {"free is 0.0000"}},
    };
    for (const TextCase& c : cases) Check(c);
}

TEST(TextsBesideAlpha, SignificantDigitsAreCutFromTheShortestDecimal)
{
    using pravex::design::CutSignificant;
    const struct {
        double value;
        int digits;
        const char* shown;
    } cases[] = {
        {8.8717036188676e-10, 2, "8.8e-10"}, {8.8717036188676e-10, 3, "8.87e-10"},
        {8.0123e-10, 2, "8e-10"},            {1e-40, 2, "1e-40"},
        {5.6131867369e-05, 2, "5.6e-05"},    {2.9e-07, 2, "2.9e-07"},  // 2.9e-07 is 2.8999999999999998e-07 as a double
        {0.99999, 3, "9.99e-01"},            {0, 2, "0"},
        {-3.456e-9, 2, "-3.4e-09"},          {1e-300, 17, "1e-300"},
    };
    for (const auto& c : cases) EXPECT_EQ(CutSignificant(c.value, c.digits), c.shown) << c.value;
}

// ---------------------------------------------------------------- what the count can say

TEST(TextsEvidence, EachKindOfResultInItsOrder)
{
    const std::string shownFree = "shown free";
    const std::string noLikelier = "A reactor is no likelier in an infected herd than in a free one (sensitivity "
                                   "at most 1 - specificity), so the count cannot show freedom.";
    const std::string impossible = "This result is impossible in an infected herd and in a free one alike";
    const std::string infected = "a perfectly specific test's reactor shows the herd infected.";
    const TextCase cases[] = {
        {"the issue's: Se 0.1 at most 1 - Sp 0.5",
         {Model::Exact, 100, 10, 0, 0.1, 0.5, "0.1", kAlpha, 0, kNoPrior},
         // d = 10; P(R <= 0 | infected) = sum over y of Hyp(100, 10, 10)(y) 0.9^y 0.5^(10 - y) = 0.0020627993864...
         {"(exact model). " + noLikelier + " The probability of 0 or fewer reactors if the herd is infected is 0.0020."},
         {shownFree, "No design prevalence", "alpha 0.05"}},
        {"a coin flip: its Bayes figure stays at the prior",
         {Model::Exact, 100, 10, 0, 0.5, 0.5, "0.1", kAlpha, 0, 0.5},
         {noLikelier, "the probability that the herd is free is 0.5000."},
         {shownFree}},
        {"Se 0, Sp 1, no reactor: no likelier either way",
         {Model::Binomial, 0, 20, 0, 0, 1, "0.1", kAlpha, 0, kNoPrior},
         {noLikelier},
         {shownFree, impossible}},
        {"Se 0, Sp 1 and a reactor: impossible",
         {Model::Binomial, 0, 20, 2, 0, 1, "0.1", kAlpha, 0, kNoPrior},
         {"(binomial model). " + impossible + ": a test of sensitivity 0 and specificity 1 never reacts."},
         {shownFree, noLikelier, infected}},
        {"Se 1, Sp 0 and a non-reactor: impossible",
         {Model::Exact, 30, 10, 3, 1, 0, "0.5", kAlpha, 0, kNoPrior},
         {impossible + ": a test of sensitivity 1 and specificity 0 reacts in every animal."},
         {shownFree, noLikelier}},
        {"Se 1, Sp 0, every animal a reactor: no likelier",
         {Model::Exact, 30, 10, 10, 1, 0, "0.5", kAlpha, 0, kNoPrior},
         {noLikelier},
         {shownFree, impossible}},
        {"Sp 1 and a reactor: infected, no freedom prevalence",
         // AP = 0.08; P(R <= 2 | infected) = sum k <= 2 of Bin(20, 0.08) = 0.787946...
         {Model::Binomial, 0, 20, 2, 0.8, 1, "0.1", kAlpha, 0, kNoPrior},
         {"(binomial model). With specificity 1, a free herd gives no reactor: " + infected +
          " The probability of 2 or fewer reactors if the herd is infected is 0.7879."},
         {shownFree, "design prevalence from", "No design prevalence", "alpha"}},
        {"Sp 1 and a reactor that alpha would have called free",
         // D = 500 of 1000; P(R <= 1 | infected), Hyp(1000, 500, 100) at 0 or 1, is far below alpha.
         {Model::Hypergeometric, 1000, 100, 1, 1, 1, "0.5", kAlpha, 0, kNoPrior},
         {infected},
         {shownFree, "design prevalence from"}},
        {"Sp 1 and no reactor: weighed against alpha",
         // AP = 0.08; 0.92^20 = 0.18869...
         {Model::Binomial, 0, 20, 0, 0.8, 1, "0.1", kAlpha, 0, kNoPrior},
         {"infected is 0.1886, above alpha 0.05: the herd is not shown free at design prevalence 0.1. It is shown "
          "free at every design prevalence from"},
         {infected, noLikelier}},
    };
    for (const TextCase& c : cases) Check(c);
}

// The CSV keeps every figure whatever the words say.
TEST(TextsEvidence, CsvUnchangedByTheWords)
{
    const InterpretInputs in = InputsOf({Model::Exact, 100, 10, 0, 0.1, 0.5, "0.1", kAlpha, 0, kNoPrior});
    const Interpretation r = Interpret(in);
    EXPECT_TRUE(r.shownFree);  // the figure's own decision, kept for the CSV
    const std::string csv = InterpretCsv(in, r);
    EXPECT_NE(csv.find("\nexact,100,10,0,10,0.00206279938"), std::string::npos) << csv;
}

// The freedom prevalence the words (and the window's chart) give: none where
// the words say the count cannot show freedom, though the CSV keeps it.
TEST(TextsEvidence, FreedomPrevalenceOnlyWhereWeighed)
{
    const struct {
        const char* name;
        Inputs inputs;
        bool worded;
    } cases[] = {
        {"weighed", {Model::Binomial, 0, 20, 0, 0.8, 1, "0.1", kAlpha, 0, kNoPrior}, true},
        {"a perfectly specific test's reactor", {Model::Binomial, 0, 20, 2, 0.8, 1, "0.1", kAlpha, 0, kNoPrior}, false},
        {"Se at most 1 - Sp", {Model::Binomial, 0, 20, 0, 0.1, 0.5, "0.1", kAlpha, 0, kNoPrior}, false},
        {"impossible", {Model::Binomial, 0, 20, 2, 0, 1, "0.1", kAlpha, 0, kNoPrior}, false},
    };
    for (const auto& c : cases) {
        const InterpretInputs in = InputsOf(c.inputs);
        const Interpretation r = Interpret(in);
        if (c.worded) {
            ASSERT_TRUE(r.freedomFromPrevalence) << c.name;
            EXPECT_EQ(WordedFreedomPrevalence(in, r), r.freedomFromPrevalence) << c.name;
        } else {
            EXPECT_FALSE(WordedFreedomPrevalence(in, r)) << c.name;
        }
    }
    // At prevalence 1, AP = 0.8 and P(R <= 2) = 1 + 40 + 760 times 0.2^20 (and less), below alpha: the CSV has
    // a freedom prevalence the words leave out.
    const InterpretInputs reactor = InputsOf(cases[1].inputs);
    EXPECT_TRUE(Interpret(reactor).freedomFromPrevalence);
}

// ---------------------------------------------------------------- the reading

TEST(TextsReading, DefaultCutPointSaysWhatItIs)
{
    const TextCase cases[] = {
        {"the issue's: 20 of 20 at the default cut-point",
         {Model::Binomial, 0, 20, 20, 0.9, 0.99, "0.1", kAlpha, 0, kNoPrior},
         {" Read with the cut-point 21, the lowest at which this result counts as negative: herd sensitivity "
          "0.0000, herd specificity 1.0000."},
         {"the result is negative"}},
        {"a cut-point given, the result below it",
         {Model::Binomial, 0, 20, 1, 0.9, 0.99, "0.1", kAlpha, 3, kNoPrior},
         {" Read with the cut-point 3 (positive at 3 or more reactors), the result is negative: herd sensitivity"},
         {"the lowest at which"}},
        {"a cut-point given, the result at it",
         {Model::Binomial, 0, 20, 1, 0.9, 0.99, "0.1", kAlpha, 1, kNoPrior},
         {" Read with the cut-point 1 (positive at 1 or more reactors), the result is positive: herd sensitivity"},
         {"the lowest at which"}},
        {"a cut-point given that equals x + 1",
         {Model::Binomial, 0, 20, 1, 0.9, 0.99, "0.1", kAlpha, 2, kNoPrior},
         {"Read with the cut-point 2 (positive at 2 or more reactors), the result is negative:"},
         {"the lowest at which"}},
    };
    for (const TextCase& c : cases) Check(c);
}

// ---------------------------------------------------------------- counts

TEST(TextsCounts, OneTakesTheSingular)
{
    using pravex::design::Counted;
    EXPECT_EQ(Counted(1, "herd", "herds"), "1 herd");
    EXPECT_EQ(Counted(0, "herd", "herds"), "0 herds");
    EXPECT_EQ(Counted(2, "herd carries", "herds carry"), "2 herds carry");
    const TextCase cases[] = {
        {"one reactor in one animal, one infected",
         {Model::Exact, 10, 1, 1, 0.9, 0.99, "0.1", kAlpha, 0, kNoPrior},
         {"1 reactor in 1 animal from a herd of 10, which holds 1 infected animal if infected"},
         {"1 animals", "1 reactors", "1 infected animals"}},
        {"one test-positive animal",
         // D = round(AP N), AP = 0.9 0.1 + 0.01 0.9 = 0.099, N 10: 0.99 rounds to 1; D0 = round(0.1) = 0.
         {Model::Hypergeometric, 10, 2, 0, 0.9, 0.99, "0.1", kAlpha, 0, kNoPrior},
         {"0 reactors in 2 animals from a herd of 10, which holds 1 test-positive animal if infected"},
         {"1 test-positive animals"}},
    };
    for (const TextCase& c : cases) Check(c);
}

// ---------------------------------------------------------------- rounds

TEST(TextsRounds, ImpossibleRoundSaysWhyLaterOnesAreEmpty)
{
    // Round 1 at prior 0 with HSe 1: both terms of Bayes' rule 0.
    const std::vector<RoundRow> first = Rounds(0, 0, {{1, 0.9}, {0.9, 0.9}, {0.8, 0.9}});
    // Round 1 at prior 0.5 with HSp 0 gives 0; round 2 with HSe 1 is then impossible.
    const std::vector<RoundRow> second = Rounds(0.5, 0, {{0.5, 0}, {1, 0.9}});
    const struct {
        const char* name;
        std::vector<RoundRow> rows;
        std::string note;
    } cases[] = {
        {"the first of three", first, "round 1 is impossible under its prior: later rounds have no prior"},
        {"the last", second, "round 2 is impossible under its prior"},
        {"none", Rounds(0.5, 0.01, {{0.9, 0.95}, {0.8, 0.99}}), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundsNote(c.rows), c.note) << c.name;
        const std::string text = RoundsText(c.rows);
        const std::string last = c.note.empty() ? "" : c.note + "\n";
        EXPECT_EQ(text.substr(text.size() - last.size()), last) << c.name << "\n" << text;
        EXPECT_EQ(RoundsCsv(c.rows).find("impossible"), std::string::npos) << c.name;
    }
    EXPECT_NE(RoundsText(first).find("    3           -"), std::string::npos) << RoundsText(first);
    EXPECT_NE(RoundsCsv(first).find("\n3,,0.8,0.9,\n"), std::string::npos) << RoundsCsv(first);
    // Without a note the table ends with its last row.
    const std::string plain = RoundsText(cases[2].rows);
    EXPECT_EQ(plain.substr(plain.rfind('\n', plain.size() - 2) + 1, 5), "    2");
}

}  // namespace
