# epiR's rsu.sep.rsfreecalc is the exact (FreeCalc) model's herd sensitivity:
# the infected count hypergeometric in the herd, each animal's result
# binomial in the test's sensitivity and specificity, the herd positive at
# c or more reactors. Its count of infected animals is round(N * pstar), so
# the cases keep N * pstar whole.
test_that("the exact model's herd sensitivity is epiR's rsu.sep.rsfreecalc to 1e-14 relative", {
  skip_if_not_installed("epiR", minimum_version = "2.0.0")
  # epiR asks timedatectl for the time zone on loading, which warns where
  # there is no systemd.
  suppressWarnings(suppressMessages(loadNamespace("epiR")))
  cases <- data.frame(N = c(1000, 1000, 500, 200, 120, 3000),
                      n = c(100, 100, 60, 30, 40, 150),
                      c = c(1, 3, 2, 1, 4, 2),
                      pstar = c(0.02, 0.05, 0.1, 0.05, 0.25, 0.01),
                      se = c(0.9, 0.8, 0.95, 0.7, 0.85, 0.99),
                      sp = c(0.99, 0.98, 0.999, 0.95, 0.97, 1))
  ours <- pravex_interpret(herd = cases$N, sample = cases$n, reactors = cases$c - 1, cut_point = cases$c,
                           prevalence = cases$pstar, sens = cases$se, spec = cases$sp)$herd_sensitivity
  for (i in seq_len(nrow(cases))) {
    theirs <- epiR::rsu.sep.rsfreecalc(N = cases$N[i], n = cases$n[i], c = cases$c[i], pstar = cases$pstar[i],
                                       se.u = cases$se[i], sp.u = cases$sp[i])
    expect_lt(abs(ours[i] - theirs) / theirs, 1e-14, label = sprintf("case %d: %.17g against %.17g", i, ours[i], theirs))
  }
})
