# Every function's rows against the tool's own CSV for the same inputs, bit
# for bit: one vectorised call per function, one tool run per row.

# The tool's options for one row of arguments (short decimals, written as
# R prints them).
cli_of <- function(args) {
  words <- character()
  for (name in names(args)) {
    value <- args[[name]]
    option <- paste0("--", chartr("_", "-", name))
    if (is.logical(value)) {
      if (isTRUE(value)) words <- c(words, option)
    } else {
      words <- c(words, option, as.character(value))
    }
  }
  words
}

# The cases as one vectorised call: each case's values, NA where a case
# leaves the argument out.
vectorised <- function(cases) {
  names <- unique(unlist(lapply(cases, names)))
  args <- lapply(names, function(n) {
    values <- lapply(cases, function(case) if (is.null(case[[n]])) NA else case[[n]])
    unlist(values)
  })
  stats::setNames(args, names)
}

check_tool_rows <- function(fun, tool, cases, input_rows = FALSE) {
  frame <- suppressWarnings(do.call(fun, vectorised(cases)))
  for (i in seq_along(cases)) {
    rows <- if (input_rows || "input_row" %in% names(frame)) which(frame$input_row == i) else i
    expect_rows_equal_csv(frame, rows, tool_csv(tool, cli_of(cases[[i]])), paste(tool, "case", i))
  }
}

test_that("pravex_interpret's rows are the tool's", {
  cases <- list(
    list(herd = 1000, sample = 100, reactors = 1, prevalence = 0.02),
    list(herd = 1000, sample = 100, reactors = 0, prevalence = 0.35, sens = 0.8, spec = 1),
    list(herd = 90, sample = 30, reactors = 2, prevalence = 0.35, model = "hypergeometric", cut_point = 2),
    list(sample = 60, reactors = 1, prevalence = 0.05, prior_free = 0.5, model = "binomial"),
    list(sample = 500, reactors = 40, prevalence = 0.01, alpha = 0.01, model = "binomial"),
    list(herd = 5000, sample = 300, reactors = 5, prevalence = 0.013, sens = 0.75, spec = 0.97, prior_free = 0.2)
  )
  check_tool_rows(pravex_interpret, "pravex-interpret", cases)
})

test_that("pravex_design's rows are the tool's, found or not", {
  cases <- list(
    list(herd = 2000, sens = 0.85, spec = 0.98, prevalence = 0.02),
    list(sens = 0.9, spec = 0.99, prevalence = 0.05),
    list(herd = 120, sens = 0.9, spec = 0.99, prevalence = 0.05, model = "hypergeometric", target_sens = 0.9),
    list(herd = 20, sens = 0.5, spec = 0.5, prevalence = 0.05),
    list(herd = 300, sens = 0.7, spec = 0.95, prevalence = 0.1, max_sample = 50, target_spec = 0.8)
  )
  check_tool_rows(pravex_design, "pravex-design", cases)
})

test_that("pravex_design's table gives the tool's table for each row of inputs", {
  cases <- list(
    list(herd = 40, sens = 0.85, spec = 0.98, prevalence = 0.1, table = TRUE),
    list(sens = 0.9, spec = 0.95, prevalence = 0.2, max_sample = 30, table = TRUE)
  )
  check_tool_rows(pravex_design, "pravex-design", cases, input_rows = TRUE)
})

test_that("pravex_survey's rows are the tool's in each of its modes", {
  cases <- list(
    list(herds = 1000, herd_prevalence = 0.02, herd_sens = 0.95, herd_spec = 0.99),
    list(herds = 1000, herd_prevalence = 0.02, herd_size = 200, sens = 0.9, spec = 0.99, prevalence = 0.05),
    list(herds = 500, herd_prevalence = 0.05, herds_sampled = 100, herd_cut_point = 3, herd_sens = 0.9,
         herd_spec = 0.98),
    list(herds = 2000, herd_prevalence = 0.02, herd_size = 300, sens = 0.9, spec = 0.99, prevalence = 0.05,
         cost_herd = 100, cost_animal = 2)
  )
  check_tool_rows(pravex_survey, "pravex-survey", cases)
})

test_that("pravex_survey with a register gives the tool's answer and per-herd table", {
  dir <- withr_tempdir()
  register <- data.frame(herd_id = c("north", "south", "east"), herd_size = c(120, 45, 800), owner = c("a", "b", "c"))
  file <- file.path(dir, "herds.csv")
  utils::write.csv(register, file, row.names = FALSE, quote = FALSE)
  herds_out <- file.path(dir, "plan.csv")
  args <- c("--register", file, "--herd-prevalence", "0.01", "--prevalence", "0.05", "--herds-out", herds_out)
  answer <- pravex_survey(register = register, herd_prevalence = 0.01, prevalence = 0.05)
  expect_rows_equal_csv(answer, 1, tool_csv("pravex-survey", args), "register answer")
  herds <- utils::read.csv(herds_out, colClasses = "character", na.strings = character(), check.names = FALSE)
  expect_rows_equal_csv(attr(answer, "herds"), seq_len(nrow(herds)), herds, "register herds")
})

test_that("pravex_rounds gives the tool's rounds table", {
  dir <- withr_tempdir()
  file <- file.path(dir, "rounds.csv")
  writeLines(c("herd_sensitivity,herd_specificity", "0.9,0.99", "0.8,1", "0.65,0.97"), file)
  answer <- pravex_rounds(c(0.9, 0.8, 0.65), c(0.99, 1, 0.97), prior_free = 0.5, introduction = 0.01)
  csv <- tool_csv("pravex-interpret", c("--rounds", file, "--prior-free", "0.5", "--introduction", "0.01"))
  expect_rows_equal_csv(answer, seq_len(nrow(csv)), csv, "rounds")
})

test_that("pravex_report gives the tool's CSV table", {
  answer <- pravex_report(sens = 0.9, spec = 0.95, samples = c(10, 40, 10), prev = c(0.1, 0.2, 0.3, 0.4, 0.5),
                          cuts = c(1, 3), protocol = "with")
  args <- c("--sens", "0.9", "--spec", "0.95", "--samples", "10:40:10", "--prev", "0.1,0.2,0.3,0.4,0.5",
            "--cuts", "1:3", "--protocol", "with")
  csv <- tool_csv("pravex-report", args)
  expect_rows_equal_csv(answer, seq_len(nrow(csv)), csv, "report with")
  answer <- pravex_report(herd = 200, samples = c(5, 60, 5))
  csv <- tool_csv("pravex-report", c("--herd", "200", "--samples", "5:60:5"))
  expect_rows_equal_csv(answer, seq_len(nrow(csv)), csv, "report without")
})
