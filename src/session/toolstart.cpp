#include "session/toolstart.h"

#include <string>

#include "survey/survey.h"

namespace pravex {

namespace {

std::string Entry(const std::string& text) { return std::string(forms::Trimmed(text)); }

constexpr double kStartHerds = 1000;
constexpr double kStartHerdPrevalence = 0.02;
constexpr double kStartHerdSens = survey::kDefaultTarget;
constexpr double kStartHerdSpec = 0.99;
constexpr double kStartPrevalence = 0.05;

}  // namespace

forms::DesignForm DesignStart(const Scenario& from)
{
    forms::DesignForm form;
    form.Set(forms::kDesignSens, Entry(from.Text(FieldId::Sens)));
    form.Set(forms::kDesignSpec, Entry(from.Text(FieldId::Spec)));
    form.Set(forms::kDesignHerd, Entry(from.Text(FieldId::PopSize)));
    if (from.ReadReal(FieldId::Prev1) > 0) form.Set(forms::kDesignPrevalence, Entry(from.Text(FieldId::Prev1)));
    bool herd = true;
    try {
        const forms::Field& field = forms::FieldOf(forms::DesignFields(), forms::kDesignHerd);
        forms::ReadCount(field, form.Text(forms::kDesignHerd), forms::FixedBound(field));
    } catch (const forms::FieldError&) {
        herd = false;
    }
    form.Set(forms::kDesignModel, design::ModelName(herd ? design::Model::Exact : design::Model::Binomial));
    return form;
}

forms::InterpretForm InterpretStart(const Scenario& from)
{
    using namespace forms;
    const DesignForm design = DesignStart(from);
    InterpretForm form;
    form.Set(kInterpretSens, design.Text(kDesignSens));
    form.Set(kInterpretSpec, design.Text(kDesignSpec));
    form.Set(kInterpretHerd, design.Text(kDesignHerd));
    form.Set(kInterpretSample, Entry(from.Text(FieldId::StartSam)));
    form.Set(kInterpretReactors, "0");
    form.Set(kInterpretPrevalence, from.ReadReal(FieldId::Prev1) > 0 ? design.Text(kDesignPrevalence)
                                                                     : interpret::InterpretInputs{}.prevalenceText);
    form.Set(kInterpretModel, design.Text(kDesignModel));
    return form;
}

forms::FormTexts SurveyStart(const Scenario& from)
{
    using namespace forms;
    const DesignForm design = DesignStart(from);
    FormTexts texts(SurveyFields());
    texts.Set(kSurveyHerds, NumberText(kStartHerds));
    texts.Set(kSurveyHerdPrevalence, NumberText(kStartHerdPrevalence));
    for (const char* target : {kSurveyTargetSens, kSurveyTargetSpec, kSurveyTargetHerdSens, kSurveyTargetHerdSpec})
        texts.Set(target, NumberText(survey::kDefaultTarget));
    texts.Set(kSurveyHerdSens, NumberText(kStartHerdSens));
    texts.Set(kSurveyHerdSpec, NumberText(kStartHerdSpec));
    texts.Set(kSurveySens, design.Text(kDesignSens));
    texts.Set(kSurveySpec, design.Text(kDesignSpec));
    texts.Set(kSurveyHerdSize, design.Text(kDesignHerd));
    texts.Set(kSurveyPrevalence,
              from.ReadReal(FieldId::Prev1) > 0 ? design.Text(kDesignPrevalence) : NumberText(kStartPrevalence));
    texts.Set(kSurveyModel, design.Text(kDesignModel));
    return texts;
}

}  // namespace pravex
