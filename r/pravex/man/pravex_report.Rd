\name{pravex_report}
\alias{pravex_report}
\title{The report's table of herd specificity and sensitivity}
\description{
The table of \command{pravex-report --format csv} for one scenario: one row
per cut-point and sample size, the exact probabilities. Arguments left NULL
keep the input window's defaults.
}
\usage{
pravex_report(sens = NULL, spec = NULL, samples = NULL, herd = NULL, prev = NULL, cuts = NULL,
              protocol = NULL, threads = 1)
}
\arguments{
  \item{sens, spec}{Sensitivity and specificity of the individual test, 0 to 1.}
  \item{samples}{Sample sizes \code{c(start, stop, step)}, 1 to 10000, step 1 to 100.}
  \item{herd}{Herd (population) size, 1 to 10000.}
  \item{prev}{The five prevalences, each 0 to 1.}
  \item{cuts}{Cut-points \code{c(start, stop)}, 1 to 10000.}
  \item{protocol}{\code{"with"} or \code{"without"} replacement.}
  \item{threads}{Threads for the computation.}
}
\details{
A report is one scenario: each argument takes one value (or its range).
The reals are kept to three decimals, as the input window's fields keep
them. A probability below R's double range comes as 0, and a warning says
how many.
}
\value{
A data frame: \code{sens}, \code{spec}, \code{herd}, \code{protocol} and
\code{threads} as used, then the tool's columns
\item{cut_point}{The cut-point.}
\item{sample_size}{The sample size.}
\item{HSPEC}{The herd specificity.}
\item{HSENS_0.010, ...}{The herd sensitivity at each of the five prevalences, named by it.}
}
\examples{
pravex_report(sens = 0.9, spec = 0.95, samples = c(10, 40, 10), cuts = c(1, 2))
}
