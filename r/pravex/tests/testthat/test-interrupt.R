# R's interrupt (Ctrl+C) is SIGINT: a shell sends it to this process a
# moment after the call has started. The held worker waits for the cancel
# flag only, so nothing here depends on how fast the machine is.

interrupt_soon <- function() {
  if (.Platform$OS.type != "unix") skip("SIGINT is sent by a Unix shell")
  system(sprintf("(sleep 1; kill -INT %d)", Sys.getpid()), wait = FALSE)  # R adds the "&"
}

test_that("an interrupt stops a held call and is R's interrupt condition", {
  interrupt_soon()
  outcome <- tryCatch(pravex:::.pravex_hold(120), interrupt = function(e) "interrupted")
  expect_identical(outcome, "interrupted")
})

test_that("an interrupt stops a long design search through its cancel flag", {
  interrupt_soon()
  # The binomial table of 100000 sample sizes at a small prevalence: far
  # longer than the second before the interrupt on any machine.
  outcome <- tryCatch(pravex_design(sens = 0.9, spec = 0.99, prevalence = 1e-4, max_sample = 100000, table = TRUE,
                                    target_sens = 0.99999, target_spec = 0.99999),
                      interrupt = function(e) "interrupted")
  expect_identical(outcome, "interrupted")
})
