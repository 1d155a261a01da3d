# The five functions, one per command-line tool: their arguments are the
# tool's options (underscores for dashes), NA an option left out; each row
# is read by the tool's form, the report's by its own options.

pravex_design <- function(sens = 0.9, spec = 0.99, herd = NA, prevalence = 0.01, target_sens = 0.95,
                          target_spec = 0.95, max_sample = NA, model = NA, table = FALSE, threads = 1) {
  run <- run_rows("design", list(model = model, sens = sens, spec = spec, herd = herd, prevalence = prevalence,
                                 target_sens = target_sens, target_spec = target_spec, max_sample = max_sample,
                                 table = table, threads = threads))
  answer_frame(run, keep_input_row = any(table))
}

pravex_interpret <- function(sample, reactors, prevalence, herd = NA, model = NA, sens = 0.9, spec = 0.99,
                             alpha = 0.05, cut_point = NA, prior_free = NA, threads = 1) {
  run <- run_rows("interpret", list(model = model, herd = herd, sample = sample, reactors = reactors, sens = sens,
                                    spec = spec, prevalence = prevalence, alpha = alpha, cut_point = cut_point,
                                    prior_free = prior_free, threads = threads))
  answer_frame(run)
}

pravex_rounds <- function(herd_sensitivity, herd_specificity, prior_free, introduction = 0) {
  if (length(herd_sensitivity) != length(herd_specificity)) {
    stop(sprintf("herd_specificity: %d values for %d herd sensitivities (one of each a round)",
                 length(herd_specificity), length(herd_sensitivity)), call. = FALSE)
  }
  for (name in c("prior_free", "introduction")) {
    if (length(get(name)) != 1) stop(name, ": one value for the rounds", call. = FALSE)
  }
  file <- tempfile("rounds", fileext = ".csv")
  on.exit(unlink(file))
  writeLines(c("herd_sensitivity,herd_specificity",
               paste(.pravex_numbers(as.numeric(herd_sensitivity)), .pravex_numbers(as.numeric(herd_specificity)),
                     sep = ",")), file)
  run <- with_file_rows(file, "rounds", "round",
                        run_rows("rounds", list(prior_free = prior_free, introduction = introduction),
                                 fixed = list(rounds = file)))
  answer_frame(run)
}

pravex_survey <- function(herds = NA, herd_prevalence, herds_sampled = NA, herd_cut_point = NA, max_herds = NA,
                          herd_sens = NA, herd_spec = NA, herd_size = NA, sample = NA, cut_point = NA, sens = NA,
                          spec = NA, prevalence = NA, model = NA, target_herd_sens = NA, target_herd_spec = NA,
                          target_survey_sens = NA, target_survey_spec = NA, cost_herd = NA, cost_animal = NA,
                          register = NULL, table = FALSE, threads = 1) {
  args <- list(herds = herds, herd_prevalence = herd_prevalence, herds_sampled = herds_sampled,
               herd_cut_point = herd_cut_point, max_herds = max_herds, herd_sens = herd_sens, herd_spec = herd_spec,
               herd_size = herd_size, sample = sample, cut_point = cut_point, sens = sens, spec = spec,
               prevalence = prevalence, model = model, target_herd_sens = target_herd_sens,
               target_herd_spec = target_herd_spec, target_survey_sens = target_survey_sens,
               target_survey_spec = target_survey_spec, cost_herd = cost_herd, cost_animal = cost_animal,
               table = table, threads = threads)
  if (is.null(register)) {
    run <- run_rows("survey", args)
  } else {
    file <- register_file(register)
    on.exit(unlink(file))
    run <- with_file_rows(file, "register", "register row", run_rows("survey", args, fixed = list(register = file)))
  }
  answer <- answer_frame(run, keep_input_row = any(table))
  if (!is.null(register)) {
    herds_table <- run$herds
    if (run$rows == 1) herds_table$input_row <- NULL
    attr(answer, "herds") <- as.data.frame(herds_table, stringsAsFactors = FALSE, optional = TRUE)
  }
  answer
}

pravex_report <- function(sens = NULL, spec = NULL, samples = NULL, herd = NULL, prev = NULL, cuts = NULL,
                          protocol = NULL, threads = 1) {
  joined <- function(name, values, count, separator) {
    if (is.null(values)) return(NULL)
    if (!is.numeric(values) || length(values) != count) {
      stop(sprintf("%s: %d numbers", name, count), call. = FALSE)
    }
    paste(.pravex_numbers(as.numeric(values)), collapse = separator)
  }
  for (name in c("sens", "spec", "herd", "protocol", "threads")) {
    if (!is.null(get(name)) && length(get(name)) != 1) stop(name, ": one value (a report is one scenario)", call. = FALSE)
  }
  fixed <- list(samples = joined("samples", samples, 3, ":"), cuts = joined("cuts", cuts, 2, ":"),
                prev = joined("prev", prev, 5, ","))
  fixed <- fixed[!vapply(fixed, is.null, logical(1))]
  args <- list(sens = if (is.null(sens)) NA_real_ else sens, spec = if (is.null(spec)) NA_real_ else spec,
               herd = if (is.null(herd)) NA_real_ else herd,
               protocol = if (is.null(protocol)) NA_character_ else protocol, threads = threads)
  answer_frame(run_rows("report", args, fixed = fixed))
}

# A register as the tool reads it: a CSV file of the data frame's columns,
# numbers as their shortest round-trip decimal, texts quoted.
register_file <- function(register) {
  if (!is.data.frame(register)) stop("register: a data frame (with a herd_size column)", call. = FALSE)
  columns <- lapply(register, function(column) {
    if (is.numeric(column)) {
      texts <- .pravex_numbers(as.numeric(column))
    } else {
      texts <- paste0("\"", gsub("\"", "\"\"", as.character(column), fixed = TRUE), "\"")
    }
    texts[is.na(column)] <- ""
    texts
  })
  head <- paste0("\"", gsub("\"", "\"\"", names(register), fixed = TRUE), "\"")
  lines <- c(paste(head, collapse = ","), if (nrow(register)) do.call(paste, c(columns, sep = ",")))
  file <- tempfile("register", fileext = ".csv")
  writeLines(lines, file)
  file
}

# A file's refusal ("FILE: line 3, column x: why", "FILE: why") in the
# words of what the caller gave ("round 2: x: why", "register: why"): the
# file is the function's own.
with_file_rows <- function(file, name, row, expr) {
  withCallingHandlers(expr, error = function(e) {
    message <- conditionMessage(e)
    at <- regexpr(file, message, fixed = TRUE)
    if (at < 0) return()
    before <- substr(message, 1, at - 1)
    after <- substring(message, at + nchar(file))
    line <- regmatches(after, regexec("^: line ([0-9]+)(, column ([^:]+))?: (.*)$", after))[[1]]
    where <- if (length(line)) {
      sprintf("%s %d: %s%s", row, as.integer(line[2]) - 1L, if (nzchar(line[4])) paste0(line[4], ": ") else "", line[5])
    } else {
      paste0(name, after)
    }
    stop(paste0(before, where), call. = FALSE)
  })
}
