test_that("a report's probability below R's double range comes as 0, with a warning of how many", {
  # Sampling with replacement, HSp at cut-point 1 is Sp^n: 0.5^9900 and
  # 0.5^10000, about 6e-2981 and 5e-3011, and at cut-point 2 the same times
  # 1 + n, all four far below the smallest double (about 4.9e-324).
  expect_identical(0.5^9900, 0)
  expect_warning(answer <- pravex_report(spec = 0.5, herd = 10000, samples = c(9900, 10000, 100), cuts = c(1, 2),
                                         protocol = "with"),
                 "^4 values below R's double range read as 0$")
  expect_identical(answer$HSPEC, c(0, 0, 0, 0))
  expect_identical(answer$sample_size, c(9900, 10000, 9900, 10000))
})

test_that("a report is one scenario: each argument one value or its range", {
  cases <- list(
    list(quote(pravex_report(sens = c(0.9, 0.8))), "sens: one value (a report is one scenario)"),
    list(quote(pravex_report(samples = c(10, 20))), "samples: 3 numbers"),
    list(quote(pravex_report(cuts = "1:2")), "cuts: 2 numbers"),
    list(quote(pravex_report(herd = 50, samples = c(10, 100, 10))), "Sample size will be larger than population size!")
  )
  for (case in cases) expect_error(eval(case[[1]]), case[[2]], fixed = TRUE)
})
