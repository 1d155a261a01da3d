// The interpretation's inputs from the figures of a test's reading: the
// model, the herd (0 for the binomial model), the sample, its reactors, the
// animal test, the design prevalence as typed and the cut-point (0: x + 1);
// the rest at their defaults.
#pragma once

#include "interpret/interpret.h"

namespace pravex::interpret::testinputs {

inline InterpretInputs ReadingOf(Model model, int herd, int sample, int reactors, double sens, double spec,
                                 const char* prevalence, int cutPoint = 0)
{
    InterpretInputs in;
    in.model = model;
    in.herd = herd;
    in.sample = sample;
    in.reactors = reactors;
    in.sens = sens;
    in.spec = spec;
    in.prevalenceText = prevalence;
    in.cutPoint = cutPoint;
    return in;
}

}  // namespace pravex::interpret::testinputs
