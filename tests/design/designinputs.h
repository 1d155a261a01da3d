// The design finder's inputs from the figures a test case gives, the targets
// at their usual 0.95 unless the case says otherwise.
#pragma once

#include "design/design.h"

namespace pravex::design::testinputs {

inline DesignInputs Inputs(Model model, double se, double sp, int herd, double p, int maxSample = 0,
                           double targetSens = 0.95, double targetSpec = 0.95)
{
    DesignInputs in;
    in.model = model;
    in.sens = se;
    in.spec = sp;
    in.herd = herd;
    in.prevalence = p;
    in.maxSample = maxSample;
    in.targetSens = targetSens;
    in.targetSpec = targetSpec;
    return in;
}

}  // namespace pravex::design::testinputs
