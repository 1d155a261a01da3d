# Benchmark (not a test): pravex_interpret() over 10,000 distinct rows against
# epiR's rsu.sep.rsfreecalc looped over the same rows, in one run.
# Rows: herd 1000, sample 100, reactors 0 to 5, design prevalences spread
# over 0.01 to 0.2, the exact model, the herd read positive at x + 1.
# Run: Rscript r/bench/interpret-epir.R (pravex and epiR installed).
suppressPackageStartupMessages({
  library(pravex)
  library(epiR)
})

rows <- 10000
reactors <- rep(0:5, length.out = rows)
prevalence <- seq(0.01, 0.2, length.out = rows)
sens <- 0.9
spec <- 0.99

pravex_time <- system.time(
  ours <- pravex_interpret(herd = 1000, sample = 100, reactors = reactors, prevalence = prevalence,
                           model = "exact", sens = sens, spec = spec)
)[["elapsed"]]

pravex_time_4 <- system.time(
  ours_4 <- pravex_interpret(herd = 1000, sample = 100, reactors = reactors, prevalence = prevalence,
                             model = "exact", sens = sens, spec = spec, threads = 4)
)[["elapsed"]]
stopifnot(identical(ours_4$herd_sensitivity, ours$herd_sensitivity))

epir_time <- system.time(
  theirs <- vapply(seq_len(rows), function(i) {
    rsu.sep.rsfreecalc(N = 1000, n = 100, c = reactors[i] + 1, pstar = prevalence[i], se.u = sens, sp.u = spec)
  }, numeric(1))
)[["elapsed"]]

# epiR counts round(N * pstar) infected animals, Pravex the decimal's own
# count: compared where the two counts agree.
same <- ours$infected == round(1000 * prevalence)
relative <- abs(ours$herd_sensitivity[same] - theirs[same]) / theirs[same]
cat(sprintf("rows: %d (%d distinct)\n", rows, nrow(unique(data.frame(reactors, prevalence)))))
cat(sprintf("pravex_interpret: %.3f s (%.1f us a row)\n", pravex_time, 1e6 * pravex_time / rows))
cat(sprintf("epiR rsu.sep.rsfreecalc looped: %.3f s (%.1f us a row)\n", epir_time, 1e6 * epir_time / rows))
cat(sprintf("pravex_interpret, threads = 4 (rows side by side): %.3f s\n", pravex_time_4))
cat(sprintf("speed-up: %.1f times on one thread, %.1f times on four\n", epir_time / pravex_time,
            epir_time / pravex_time_4))
cat(sprintf("herd sensitivity, %d rows of the same infected count: largest relative difference %.3g\n",
            sum(same), max(relative)))
