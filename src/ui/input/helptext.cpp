#include "ui/input/helptext.h"

namespace pravex {

// The contents list keeps the old spelling of the first title; the heading
// of the section itself is spelled correctly.
const char kHelpText[] = R"(PRAVEX VERSION 3

Contents:
1. Acknowlegments
2. Is the herd or flock infected?
3. Definitions
4. About the program
5. References


1. Acknowledgments

This program was developed with the support of the free software of four organisations:
    The Qt Project (the Qt toolkit)
    Kitware (CMake)
    Google (GoogleTest)
    The Debian Project


2. Is the herd or flock infected?

Whether a herd or flock is infected is usually decided by testing a random sample of its animals with an individual-level test, and no such test is perfect. False positive results can make an uninfected population look infected, and false negative results can make an infected population look free. These errors of the individual test combine with the error of sampling, so that herd-level tests are hard to plan and hard to interpret. This program is meant to help with both.


3. Definitions

Aggregate: any unit that groups individuals, such as a herd, a flock or a school.

Aggregate testing: giving a disease status to an aggregate from the results of a test applied to each member of a formal random sample of that aggregate.

Herd testing: aggregate testing as the term is used in veterinary medicine, where the aggregate is a herd or a flock.

Individual level test: the diagnostic test applied to each sampled individual, giving a positive or a negative result for that individual.

Sensitivity: the proportion of diseased individuals that test positive.

Specificity: the proportion of non-diseased individuals that test negative.

Aggregate (herd level) sensitivity: the proportion of diseased aggregates that the aggregate test classifies as diseased.

Aggregate (herd level) specificity: the proportion of non-diseased aggregates that the aggregate test classifies as non-diseased.

Cut-point: the least number of test-positive individuals in the sample for which the aggregate is declared positive.

Low cut-point and high cut-point: a pair of cut-points that sorts aggregates into three classes: conclusively free (fewer positives than the low cut-point), inconclusive, and conclusively diseased (at least as many positives as the high cut-point).

Inconclusive aggregate test result: a number of test-positive individuals at or above the low cut-point but below the high cut-point.


4. About the program

From the sensitivity and specificity of the individual test, a range of sample sizes, five assumed within-herd prevalences and a range of cut-points, the program computes the herd-level specificity and the herd-level sensitivity of every combination of cut-point and sample size, together with the expected proportion or number of test positives.

The output is a series of tables, one for each cut-point, in ascending order of cut-point.

The sample size needed depends on what is wanted. A herd sensitivity near 1 is reached with a low cut-point, a herd specificity near 1 with a high one; both at once are possible only with a low and a high cut-point, which leave a class of inconclusive results in between.

This version adds the hypergeometric model for sampling without replacement, which suits small herds and samples that are large compared with the herd. As a rule of thumb the hypergeometric model is preferred once the sample is more than 5% of the herd, and it should be used when in doubt; it needs the herd size.

The sensitivity and specificity of an individual test are not constants: they vary between populations, for instance with cross-reacting organisms or with the stage of disease. Try a range of values rather than a single one.

The assumed within-herd prevalence matters as well: the lower the prevalence, the larger the sample needed to detect an infected herd. This is why five prevalences are taken at once.

All of the calculations assume that the sample is a random sample of the herd.


5. References

A textbook of mathematical statistics that treats the binomial and the hypergeometric distributions:
    Mood, A.M., Graybill, F.A. and Boes, D.C. (1974). Introduction to the Theory of Statistics, 3rd edition. McGraw-Hill, New York.

For worked examples of choosing the sample size and the number of test positives at which a herd is classified, with tests of imperfect sensitivity and specificity:
    Cameron, A.R. and Baldock, F.C. (1998). A new probability formula for surveys to substantiate freedom from disease. Preventive Veterinary Medicine 34, 1-17.

On judging the health status of herds from tests applied to individuals, on which many of the calculations of this program rest:
    Martin, S.W., Shoukri, M. and Thorburn, M.A. (1992). Evaluating the health status of herds based on tests applied to individuals. Preventive Veterinary Medicine 14, 33-43.

On cut-off points for aggregate testing when disease clusters within herds and test errors are correlated:
    Donald, A.W., Gardner, I.A. and Wiggins, A.D. (1994). Cut-off points for aggregate herd testing in the presence of disease clustering and correlation of test errors. Preventive Veterinary Medicine 19, 167-187.

Published tables of the hypergeometric distribution, for checking results by hand:
    Lieberman, G.J. and Owen, D.B. (1961). Tables of the Hypergeometric Probability Distribution. Stanford University Press, Stanford, California.
)";

}  // namespace pravex
