\name{pravex_design}
\alias{pravex_design}
\title{The smallest herd test that meets target herd sensitivity and specificity}
\description{
The sample size \eqn{n} and cut-point \eqn{c} (reactors at which the herd is
declared positive) that reach the targets, as \command{pravex-design
--format csv} finds them, one row per position of the recycled arguments.
}
\usage{
pravex_design(sens = 0.9, spec = 0.99, herd = NA, prevalence = 0.01, target_sens = 0.95,
              target_spec = 0.95, max_sample = NA, model = NA, table = FALSE, threads = 1)
}
\arguments{
  \item{sens, spec}{Sensitivity and specificity of the individual test, 0 to 1.}
  \item{herd}{Herd size, 1 to 1000000; not used by the binomial model.}
  \item{prevalence}{Design prevalence within an infected herd, 0 to 1.}
  \item{target_sens, target_spec}{Target herd sensitivity and specificity.}
  \item{max_sample}{Largest sample size considered; NA: the herd or 10000,
    whichever is smaller (10000 for the binomial model; at most 100000
    binomial).}
  \item{model}{\code{"exact"}, \code{"hypergeometric"} or \code{"binomial"};
    NA: exact with a herd, binomial without.}
  \item{table}{\code{TRUE}: one row per sample size 1 to \code{max_sample}
    instead of the answer (\command{--table}).}
  \item{threads}{Threads for the computation.}
}
\details{
Every argument may be a vector: vectors recycle to the longest, and a
length that does not divide it is an error. A double is read as its
shortest round-trip decimal, as the tool reads \code{--prevalence 0.35};
a whole-number argument takes any whole double (\code{1e5}). A bad value is
an error in the tool's words, naming the argument and, for vectors, the row
(\code{"row 3: sens 1.2: out of range (0 to 1)"}). No design that meets
the targets is not an error: its row's answer columns are NA. The call
answers R's interrupt within a second.
}
\value{
A data frame: the arguments as leading columns, each the value used
(\code{model} and \code{max_sample} as the tool chose them where NA), then
the tool's CSV columns, the same doubles to the last bit:
\item{sample_size}{The smallest sample size \eqn{n} that meets both targets.}
\item{cut_point}{Its cut-point \eqn{c}: the herd reads positive at \eqn{c} or more reactors.}
\item{herd_sensitivity}{HSe(n, c): the probability that an infected herd reads positive.}
\item{herd_specificity}{HSp(n, c): the probability that a free herd reads negative.}
\item{all_larger_meet_from}{The size from which every larger one up to \code{max_sample} meets the targets; NA when none.}
With \code{table = TRUE} the rows are every sample size of each row of
inputs, \code{input_row} the inputs' position, and \code{meets_targets} is
1 where the row meets both targets.
}
\examples{
pravex_design(herd = 2000, sens = 0.85, spec = 0.98, prevalence = 0.02)
pravex_design(sens = 0.9, spec = 0.99, prevalence = c(0.02, 0.05, 0.1))
head(pravex_design(herd = 120, prevalence = 0.05, table = TRUE))
}
