// Where the Tools windows' forms start: the input window's scenario mapped
// onto their texts.
#include <gtest/gtest.h>

#include <utility>

#include "forms/designform.h"
#include "forms/interpretform.h"
#include "forms/surveyform.h"
#include "scenario/scenario.h"
#include "session/toolstart.h"

namespace {

using namespace pravex;
using pravex::design::Model;

// The scenario's texts without their blanks, the design prevalence's own
// start while the first prevalence reads as 0, and the exact model while the
// herd size reads as a herd.
TEST(ToolStart, DesignFormStartsFromTheScenario)
{
    struct Case {
        const char* popSize;
        const char* prev1;
        const char* herd;
        const char* prevalence;
        Model model;
    };
    const Case cases[] = {
        {"   90", "0.020", "90", "0.020", Model::Exact},
        {"    0", "0.020", "0", "0.020", Model::Binomial},
        {"  abc", "0.000", "abc", "0.01", Model::Binomial},  // 0.01: DesignInputs' own prevalence
        {"20000", " 1.5 ", "20000", "0.01", Model::Exact},   // beyond the report, within the design's herds
    };
    for (const Case& c : cases) {
        Scenario s;
        s.SetText(FieldId::Sens, " 0.850");
        s.SetText(FieldId::PopSize, c.popSize);
        s.SetText(FieldId::Prev1, c.prev1);
        const forms::DesignForm form = DesignStart(s);
        EXPECT_EQ(form.Text(forms::kDesignSens), "0.850");
        EXPECT_EQ(form.Text(forms::kDesignHerd), c.herd);
        EXPECT_EQ(form.Text(forms::kDesignPrevalence), c.prevalence) << c.prev1;
        EXPECT_EQ(form.ModelOf(), c.model) << c.popSize;
        EXPECT_EQ(form.Text(forms::kDesignTargetSens), "0.95");
        EXPECT_EQ(form.Text(forms::kDesignMaxSample), "");
    }
}

// The survey starts answering at once: a population and a herd test typed,
// the animal test from the scenario as the design form has it.
TEST(ToolStart, SurveyTextsStartFromTheScenario)
{
    Scenario s;
    s.SetText(FieldId::Spec, "0.980");
    s.SetText(FieldId::PopSize, "  200");
    s.SetText(FieldId::Prev1, "0.000");
    const forms::FormTexts start = SurveyStart(s);
    const std::pair<const char*, const char*> expected[] = {
        {forms::kSurveyHerds, "1000"},        {forms::kSurveyHerdPrevalence, "0.02"},
        {forms::kSurveyHerdSens, "0.95"},     {forms::kSurveyHerdSpec, "0.99"},
        {forms::kSurveyTargetSens, "0.95"},   {forms::kSurveyTargetHerdSpec, "0.95"},
        {forms::kSurveySpec, "0.980"},        {forms::kSurveyHerdSize, "200"},
        {forms::kSurveyPrevalence, "0.05"},   {forms::kSurveyModel, "exact"},
        {forms::kSurveyHerdsSampled, ""},     {forms::kSurveySample, ""},
        {forms::kSurveyCostHerd, ""},
    };
    for (const auto& [key, text] : expected) EXPECT_EQ(start.Text(key), text) << key;
    s.SetText(FieldId::Prev1, "0.200");
    EXPECT_EQ(SurveyStart(s).Text(forms::kSurveyPrevalence), "0.200");
}

// The interpretation starts from the scenario's test, herd and first sample
// size, with no reactors.
TEST(ToolStart, InterpretFormStartsFromTheScenario)
{
    Scenario s;
    s.SetText(FieldId::PopSize, " 2000");
    s.SetText(FieldId::StartSam, "  150");
    s.SetText(FieldId::Prev1, "0.000");
    const forms::InterpretForm start = InterpretStart(s);
    EXPECT_EQ(start.Text(forms::kInterpretHerd), "2000");
    EXPECT_EQ(start.Text(forms::kInterpretSample), "150");
    EXPECT_EQ(start.Text(forms::kInterpretReactors), "0");
    EXPECT_EQ(start.Text(forms::kInterpretPrevalence), "0.01");
    EXPECT_EQ(start.Text(forms::kInterpretAlpha), "0.05");
    EXPECT_EQ(start.Text(forms::kInterpretCutPoint), "");
    EXPECT_EQ(start.ModelOf(), Model::Exact);
    EXPECT_EQ(start.Text(forms::kInterpretSens), forms::Trimmed(s.Text(FieldId::Sens)));
    s.SetText(FieldId::PopSize, "    0");
    EXPECT_EQ(InterpretStart(s).ModelOf(), Model::Binomial);
}

}  // namespace
