// "Use in report": the input window's scenario set to a neighbourhood of a
// design, so that Crunch shows it as a table, with notes on what the report
// cannot show as the design has it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "design/design.h"
#include "scenario/scenario.h"

namespace pravex {

// Sample sizes from n - kDesignSampleReach to n + kDesignSampleReach in steps
// of 1, cut-points from c - kDesignCutReach to c + kDesignCutReach, each
// within the entry fields' ranges.
inline constexpr std::int32_t kDesignSampleReach = 5;
inline constexpr std::int32_t kDesignCutReach = 2;

struct ReportNeighbourhood {
    Scenario scenario;
    std::vector<std::string> notes;  // whole sentences
};

// The scenario with the design's test, herd (where the model uses one),
// sample sizes, cut-points and protocol (with replacement for the binomial
// model, without for the others), and the design prevalence among the five
// prevalences (in place of the nearest one) unless it is there already. The
// design is the smallest that meets, or the best reached when none does.
ReportNeighbourhood NeighbourhoodForReport(const design::DesignInputs& in, const design::DesignAnswer& answer,
                                           const Scenario& current);

}  // namespace pravex
