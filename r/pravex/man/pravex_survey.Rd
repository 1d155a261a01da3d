\name{pravex_survey}
\alias{pravex_survey}
\title{Surveys of many herds}
\description{
Surveys of many herds, each tested with a herd test, the population
declared positive at \eqn{k} or more positive herds, as
\command{pravex-survey --format csv} answers them. The mode is chosen as
the tool chooses it: a \code{register}; \code{herds_sampled} evaluates a
survey; \code{cost_herd} or \code{cost_animal} with the animal test and no
\code{sample} is the least cost; otherwise the design.
}
\usage{
pravex_survey(herds = NA, herd_prevalence, herds_sampled = NA, herd_cut_point = NA, max_herds = NA,
              herd_sens = NA, herd_spec = NA, herd_size = NA, sample = NA, cut_point = NA,
              sens = NA, spec = NA, prevalence = NA, model = NA, target_herd_sens = NA,
              target_herd_spec = NA, target_survey_sens = NA, target_survey_spec = NA,
              cost_herd = NA, cost_animal = NA, register = NULL, table = FALSE, threads = 1)
}
\arguments{
  \item{herds}{Herds in the population, 1 to 1000000.}
  \item{herd_prevalence}{Design herd prevalence, above 0, at most 1.}
  \item{herds_sampled}{Evaluate: herds sampled, 1 to \code{herds}.}
  \item{herd_cut_point}{Evaluate or register: positive herds at which the population is positive.}
  \item{max_herds}{Design, least cost: the largest number of herds considered (NA: \code{herds}).}
  \item{herd_sens, herd_spec}{The herd test's sensitivity and specificity, given together.}
  \item{herd_size}{Animals in a herd, 1 to 1000000 (the animal test; not with a register).}
  \item{sample, cut_point}{Animals sampled in a herd and the reactors at which it is positive.}
  \item{sens, spec}{The animal test's sensitivity and specificity (NA: 0.9 and 0.99).}
  \item{prevalence}{Design prevalence within an infected herd (NA: 0.01).}
  \item{model}{\code{"exact"}, \code{"hypergeometric"} or \code{"binomial"}; NA: exact with a herd size or a register.}
  \item{target_herd_sens, target_herd_spec}{Targets of the herd design (NA: 0.95).}
  \item{target_survey_sens, target_survey_spec}{Targets of the survey (NA: 0.95).}
  \item{cost_herd, cost_animal}{Least cost: the cost of a herd sampled and of an animal tested, 0 to 1e9.}
  \item{register}{A data frame of herds with a \code{herd_size} column and
    optionally \code{herd_id} and other columns: every herd tested.}
  \item{table}{Least cost: \code{TRUE} gives the least cost for each sample size.}
  \item{threads}{Threads for the computation.}
}
\details{
The animal test's arguments are left NA by default because giving one
chooses the herd test from the animal test: the tool's defaults, shown
above, fill them in (\code{model} in the result). Vectors recycle, and
errors and numbers are read, as in \code{\link{pravex_design}}.
}
\value{
A data frame: the arguments as leading columns, then the tool's columns
\item{infected_herds}{Infected herds at the design herd prevalence.}
\item{survey_sensitivity, survey_specificity}{The survey's sensitivity and specificity.}
\item{all_larger_meet_from}{The number of herds from which every larger one meets the targets.}
\item{sample_size}{The animals sampled per herd (the herd test found or given).}
\item{herd_sensitivity, herd_specificity}{The herd test's sensitivity and specificity.}
\item{cost}{Least cost: the survey's cost.}
and \code{herds}, \code{herds_sampled}, \code{herd_cut_point},
\code{cut_point} as used. NA where the tool's field is empty (nothing meets
the targets). With a register the per-herd table (\command{--herds-out}'s
columns: \code{herd_id}, \code{herd_size}, \code{sample_size},
\code{cut_point}, \code{herd_sensitivity}, \code{herd_specificity},
\code{note} and the register's other columns) is the attribute
\code{herds}.
}
\examples{
pravex_survey(herds = 1000, herd_prevalence = 0.02, herd_sens = 0.95, herd_spec = 0.99)
pravex_survey(herds = 1000, herd_prevalence = 0.02, herd_size = 200, sens = 0.9, spec = 0.99,
              prevalence = 0.05)
reg <- data.frame(herd_id = c("north", "south"), herd_size = c(120, 800))
answer <- pravex_survey(register = reg, herd_prevalence = 0.2, prevalence = 0.1)
attr(answer, "herds")
}
