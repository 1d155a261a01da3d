// Where the tools' windows start: the input window's scenario mapped onto
// their forms' texts.
#pragma once

#include "forms/designform.h"
#include "forms/interpretform.h"
#include "forms/surveyform.h"
#include "scenario/scenario.h"

namespace pravex {

// The design form from the scenario's sensitivity, specificity, herd size
// and first prevalence (the design prevalence's own start while the first
// reads as 0); the exact model where the herd size reads as a herd, the
// binomial one otherwise.
forms::DesignForm DesignStart(const Scenario& from);

// The survey's texts: a population of 1000 herds at herd prevalence 0.02
// and a herd test typed (herd sensitivity 0.95, specificity 0.99), so that
// the window answers at once; the animal test from the scenario's test, herd
// and first prevalence (0.05 while it reads as 0), the model as the design
// form's start; the targets 0.95; every other entry empty.
forms::FormTexts SurveyStart(const Scenario& from);

// The interpretation from the scenario's test, herd size and start sample
// size, no reactors, the first prevalence (0.01 while it reads as 0) and the
// model as the design form's start; alpha its default, no cut-point (x + 1)
// and no prior.
forms::InterpretForm InterpretStart(const Scenario& from);

}  // namespace pravex
