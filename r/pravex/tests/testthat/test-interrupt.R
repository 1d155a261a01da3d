# R's interrupt (Ctrl+C) is SIGINT: a shell sends it to this process a
# moment after the call has started. The held worker waits for the cancel
# flag only; the design search is a task thousands of times longer than
# the second before the interrupt.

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
  # The exact model's table of a million sample sizes in a herd of a million
  # animals: still unfinished after 25 s here, so the interrupt a second
  # after the start finds it running on any machine.
  outcome <- tryCatch(pravex_design(herd = 1e6, sens = 0.9, spec = 0.99, prevalence = 0.001, max_sample = 1e6,
                                    table = TRUE),
                      interrupt = function(e) "interrupted")
  expect_identical(outcome, "interrupted")
})
