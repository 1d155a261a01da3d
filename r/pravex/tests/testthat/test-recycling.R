test_that("vectors recycle to the longest, one row per position, each row the call of its values", {
  herd <- c(500, 1000)
  reactors <- 0:3
  together <- pravex_interpret(herd = herd, sample = 50, reactors = reactors, prevalence = 0.05)
  expect_equal(nrow(together), 4)
  for (i in 1:4) {
    alone <- pravex_interpret(herd = herd[(i - 1) %% 2 + 1], sample = 50, reactors = reactors[i], prevalence = 0.05)
    expect_identical(together[i, , drop = FALSE], `row.names<-`(alone, i))
  }
})

test_that("lengths that do not divide the longest are an error naming the argument", {
  cases <- list(
    list(call = quote(pravex_design(sens = c(0.9, 0.8), spec = c(0.9, 0.95, 0.99))),
         message = "^sens: 2 values do not recycle to 3 rows"),
    list(call = quote(pravex_interpret(sample = 1:4, reactors = 0:2, prevalence = 0.1)),
         message = "^reactors: 3 values do not recycle to 4 rows"),
    list(call = quote(pravex_survey(herds = 100, herd_prevalence = c(0.1, 0.2), herd_sens = c(0.9, 0.8, 0.7),
                                    herd_spec = 0.99)),
         message = "^herd_prevalence: 2 values do not recycle to 3 rows"),
    list(call = quote(pravex_design(sens = numeric())), message = "^sens: no value given")
  )
  for (case in cases) expect_error(eval(case$call), case$message)
})

test_that("the inputs lead the columns, defaults filled in, and a name the CSV has comes once", {
  answer <- pravex_interpret(herd = 1000, sample = 100, reactors = 1, prevalence = 0.02)
  expect_identical(names(answer)[1:11], c("model", "herd", "sample", "reactors", "sens", "spec", "prevalence",
                                          "alpha", "cut_point", "prior_free", "threads"))
  expect_identical(answer$model, "exact")    # the exact model, given a herd
  expect_identical(answer$cut_point, 2)      # x + 1
  expect_false(anyDuplicated(names(answer)) > 0)
  design <- pravex_design(sens = 0.9, spec = 0.99, prevalence = 0.05)
  expect_identical(design$model, "binomial")  # without a herd
  expect_identical(design$max_sample, 10000)
  expect_s3_class(design, "data.frame")
})

test_that("rows computed side by side on several threads are the rows computed in turn", {
  args <- list(herd = 400, sample = 40, reactors = rep(0:4, 6), prevalence = seq(0.01, 0.3, length.out = 30))
  in_turn <- do.call(pravex_interpret, c(args, threads = 1))
  side_by_side <- do.call(pravex_interpret, c(args, threads = 3))
  expect_identical(side_by_side$threads, rep(3, 30))
  expect_identical(side_by_side[names(side_by_side) != "threads"], in_turn[names(in_turn) != "threads"])
})
