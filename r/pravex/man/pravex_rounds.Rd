\name{pravex_rounds}
\alias{pravex_rounds}
\title{The probability of freedom over rounds of testing}
\description{
The table of \command{pravex-interpret --rounds}: each round's negative
result, of the given herd sensitivity and specificity, updates the
probability that the herd is free, with a probability of introduction
between rounds.
}
\usage{
pravex_rounds(herd_sensitivity, herd_specificity, prior_free, introduction = 0)
}
\arguments{
  \item{herd_sensitivity, herd_specificity}{The rounds' herd sensitivity and
    specificity, one value of each a round, 0 to 1.}
  \item{prior_free}{The probability that the herd is free before the first round.}
  \item{introduction}{The probability of introduction between rounds, 0 to 1.}
}
\details{
A bad value names the round (\code{"round 2: herd_sensitivity: 1.2 is not
a probability (0 to 1)"}).
}
\value{
A data frame, one row a round: \code{introduction}, then the tool's columns
\item{round}{The round, from 1.}
\item{prior_free}{The probability of freedom before the round (after introduction).}
\item{herd_sensitivity, herd_specificity}{The round's herd test.}
\item{probability_free}{The probability of freedom after its negative result.}
}
\examples{
pravex_rounds(c(0.9, 0.8, 0.85), c(0.99, 1, 0.98), prior_free = 0.5, introduction = 0.01)
}
