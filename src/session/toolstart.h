// Where the tools' windows start: the input window's scenario mapped onto
// their forms' texts.
#pragma once

#include "forms/designform.h"
#include "scenario/scenario.h"

namespace pravex {

// The design form from the scenario's sensitivity, specificity, herd size
// and first prevalence (the design prevalence's own start while the first
// reads as 0); the exact model where the herd size reads as a herd, the
// binomial one otherwise.
forms::DesignForm DesignStart(const Scenario& from);

}  // namespace pravex
