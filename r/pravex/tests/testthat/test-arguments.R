test_that("each kind of bad argument is an error naming it, in the tool's words, with the row", {
  cases <- list(
    list(quote(pravex_design(sens = c(0.9, 0.8, 1.2))), "row 3: sens 1.2: out of range (0 to 1)"),
    list(quote(pravex_design(sens = 1.2)), "sens 1.2: out of range (0 to 1)"),
    list(quote(pravex_interpret(herd = 2.5, sample = 5, reactors = 0, prevalence = 0.3)),
         "herd 2.5: not a whole number"),
    list(quote(pravex_interpret(herd = "abc", sample = 5, reactors = 0, prevalence = 0.3)),
         "herd abc: not a whole number"),
    list(quote(pravex_interpret(herd = 10, sample = 100, reactors = 0, prevalence = 0.3)),
         "sample 100: out of range (1 to 10, the herd size)"),
    list(quote(pravex_interpret(herd = 10, sample = 5, reactors = 0, prevalence = 0.3, model = "poisson")),
         "model poisson: not one of binomial, hypergeometric, exact"),
    list(quote(pravex_interpret(herd = 10, sample = 5, reactors = 0, prevalence = 0.3, threads = 0)),
         "threads 0: out of range (1 to 1024)"),
    list(quote(pravex_survey(herds = 1000, herd_prevalence = 0.02, herd_sens = 0.95)), "herd_spec: the herd sensitivity needs a herd specificity"),
    list(quote(pravex_interpret(sample = 5, reactors = 0, prevalence = 0.3, sens = list(1))),
         "sens: not a number, a text or a logical"),
    list(quote(pravex_rounds(c(0.9, 1.2), c(0.99, 1), prior_free = 0.5)),
         "round 2: herd_sensitivity: 1.2 is not a probability (0 to 1)"),
    list(quote(pravex_rounds(c(0.9, 0.8), 0.99, prior_free = 0.5)),
         "herd_specificity: 1 values for 2 herd sensitivities (one of each a round)"),
    list(quote(pravex_survey(register = data.frame(herd_size = c(10, 0)), herd_prevalence = 0.01, prevalence = 0.05)),
         "register row 2: herd_size \"0\" is out of range (1 to 1000000)"),
    list(quote(pravex_survey(register = data.frame(herd_size = c(10, 20)), herd_prevalence = 0.01, prevalence = 0.05,
                             herd_cut_point = 5)),
         "herd_cut_point 5: out of range (1 to 3, the register's herds + 1)"),
    list(quote(pravex_survey(register = data.frame(herd_size = numeric()), herd_prevalence = 0.01)),
         "register: no herds listed"),
    list(quote(pravex_survey(register = data.frame(herd_size = 10, herd_id = "a"), herd_prevalence = c(0.01, 0.02),
                             prevalence = c(0.05, 2))),
         "row 2: prevalence 2: out of range (0 to 1)"),
    list(quote(pravex_survey(register = list(herd_size = 10), herd_prevalence = 0.01)),
         "register: a data frame (with a herd_size column)"),
    list(quote(pravex_interpret(sample = c(10, NA), reactors = 0, prevalence = 0.1)), "row 2: sample is needed"),
    list(quote(pravex_interpret(sample = 10, reactors = 0, prevalence = 0.1, prior_free = 1.5)),
         "prior_free 1.5: out of range (0 to 1)"),
    list(quote(pravex_design(sens = "")), "sens: empty value"),
    list(quote(pravex_design(sens = "  ")), "sens   : empty value"),
    # A value that looks like an option is the value, not the next option.
    list(quote(pravex_design(spec = "--sens")), "spec --sens: not a number"),
    list(quote(pravex_design(herd = 100, threads = 2.5)), "threads 2.5: not a whole number"),
    list(quote(pravex_survey(herds = 1000, herd_prevalence = 0.02, herd_sens = 0.95, herd_spec = 0.99, table = TRUE)),
         "table belongs to least cost (cost_herd, cost_animal)"),
    list(quote(pravex_survey(herds = 1000, herd_prevalence = 0.02, herd_sens = 0.95, herd_spec = 0.99,
                             threads = 2000)),
         "threads 2000: out of range (1 to 1024)"),
    list(quote(pravex_rounds(0.9, 0.99, prior_free = NA)), "prior_free is needed"),
    list(quote(pravex_rounds(0.9, 0.99, prior_free = 1.5)), "prior_free 1.5: out of range (0 to 1)"),
    list(quote(pravex_rounds(0.9, 0.99, prior_free = 0.5, introduction = 2)),
         "introduction 2: out of range (0 to 1)"),
    list(quote(pravex_report(prev = c(0.1, 0.2))), "prev: 5 numbers"),
    list(quote(pravex_report(sens = 1.5)), "sens")
  )
  for (case in cases) expect_error(eval(case[[1]]), case[[2]], fixed = TRUE)
})

test_that("whole-number arguments take whole doubles and integers alike", {
  as_double <- pravex_interpret(herd = 1e5, sample = 100, reactors = 0, prevalence = 0.01)
  as_integer <- pravex_interpret(herd = 100000L, sample = 100L, reactors = 0L, prevalence = 0.01)
  expect_identical(as_double[-(1:4)], as_integer[-(1:4)])
  expect_identical(as_double$herd, 1e5)
})

test_that("a double is read as its shortest round-trip decimal", {
  # 0.35 of 90 is 31.5 infected, 32 as --prevalence 0.35 counts them; the
  # double nearest 0.35 lies below it (0.34999999999999997779...), whose
  # product with 90 would round down.
  expect_identical(pravex_interpret(herd = 90, sample = 10, reactors = 0, prevalence = 0.35)$infected, 32)
})

test_that("nothing meeting the targets is NA fields, not an error", {
  answer <- pravex_design(herd = 20, sens = 0.5, spec = 0.5, prevalence = 0.05)
  expect_true(all(is.na(answer[c("sample_size", "cut_point", "herd_sensitivity", "herd_specificity")])))
})

test_that("a note of the tool's is a warning naming the argument", {
  expect_warning(pravex_interpret(herd = 10, model = "binomial", sample = 10, reactors = 0, prevalence = 0.02),
                 "^note: the binomial model does not use the herd size; herd ignored$")
  expect_warning(pravex_design(herd = 10, model = "binomial", prevalence = 0.2),
                 "^note: the binomial model does not use the herd size; herd ignored$")
})
