\name{pravex_interpret}
\alias{pravex_interpret}
\title{What x reactors in a sample of n animals say about the herd}
\description{
Whether the herd is shown free at the design prevalence, the herd-level
reading and, with a prior, the probability of freedom, as
\command{pravex-interpret --format csv} gives them, one row per position of
the recycled arguments.
}
\usage{
pravex_interpret(sample, reactors, prevalence, herd = NA, model = NA, sens = 0.9, spec = 0.99,
                 alpha = 0.05, cut_point = NA, prior_free = NA, threads = 1)
}
\arguments{
  \item{sample}{Animals tested \eqn{n}, 1 to the herd (1 to 100000 binomial).}
  \item{reactors}{Reactors found \eqn{x}, 0 to \eqn{n}.}
  \item{prevalence}{Design prevalence in an infected herd, above 0, at most 1.}
  \item{herd}{Herd size \eqn{N}, 1 to 1000000; not used by the binomial model.}
  \item{model}{\code{"exact"}, \code{"hypergeometric"} or \code{"binomial"};
    NA: exact with a herd, binomial without.}
  \item{sens, spec}{Sensitivity and specificity of the individual test, 0 to 1.}
  \item{alpha}{Level at which the herd is shown free, above 0, below 1.}
  \item{cut_point}{Reactors at which the herd reads positive, 1 to
    \eqn{n + 1}; NA: \eqn{x + 1} (the result read as negative).}
  \item{prior_free}{Prior probability that the herd is free, 0 to 1; NA: none.}
  \item{threads}{Threads for the computation: a row's own, or, for several
    rows, the rows' answers side by side on that many threads (each on one);
    the doubles are the same.}
}
\details{
Vectors recycle as in \code{\link{pravex_design}}; numbers, errors and
interrupts are read and answered the same way.
}
\value{
A data frame: the arguments as leading columns, each the value used (the
CSV's own where it has the name: \code{model}, \code{herd},
\code{cut_point}, \code{prior_free}), then the tool's CSV columns:
\item{sample_size}{The sample size \eqn{n}.}
\item{infected}{Infected animals in an infected herd of \eqn{N} at the design prevalence (NA binomial).}
\item{p_at_most_if_infected}{P(at most \eqn{x} reactors | the herd infected at the design prevalence).}
\item{p_at_least_if_free}{P(at least \eqn{x} reactors | the herd free).}
\item{freedom_from_prevalence}{The smallest design prevalence at which the result shows freedom at \code{alpha}; NA where none does.}
\item{herd_sensitivity, herd_specificity}{HSe and HSp of the test read at \code{cut_point}.}
\item{probability_free}{The posterior probability that the herd is free, given \code{prior_free}; NA without one.}
}
\examples{
pravex_interpret(herd = 1000, sample = 100, reactors = 0:3, prevalence = 0.02)
pravex_interpret(sample = 60, reactors = 1, prevalence = 0.05, prior_free = 0.5)
}
