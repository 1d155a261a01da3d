# What the five functions share: their arguments recycled to rows, each row
# read by its tool's form and answered by the core in the process, the
# answer as a data frame of the inputs used and the tool's CSV columns.

# The number of rows the arguments recycle to; lengths that do not divide it
# are an error naming the argument.
recycled_rows <- function(args) {
  lengths <- lengths(args)
  empty <- names(args)[lengths == 0]
  if (length(empty)) stop(empty[1], ": no value given", call. = FALSE)
  rows <- max(lengths)
  uneven <- names(args)[rows %% lengths != 0]
  if (length(uneven)) {
    stop(sprintf("%s: %d values do not recycle to %d rows (the longest argument's length)",
                 uneven[1], length(args[[uneven[1]]]), rows), call. = FALSE)
  }
  rows
}

# Threads for the rows side by side: a vector of rows may spread over the
# threads it gives (its largest), never more than the rows; a threads value
# left to the tool (NA) keeps them in turn.
row_workers <- function(threads, rows) {
  if (!is.numeric(threads) || anyNA(threads) || !length(threads)) return(1L)
  as.integer(max(1, min(max(threads), rows, 1024)))
}

# "--herd-prevalence" in the report's message as the argument's name,
# "herd_prevalence".
r_names <- function(message) {
  words <- gregexpr("--[a-z][a-z-]*", message)
  regmatches(message, words) <- lapply(regmatches(message, words), function(w) chartr("-", "_", substring(w, 3)))
  message
}

# An argument left at NA (the tool's own default, which depends on other
# arguments) as the vector's type wants it.
as_input_type <- function(values, like) {
  if (is.numeric(like)) return(as.numeric(values))
  if (is.logical(like)) {
    number <- suppressWarnings(as.numeric(values))
    return(if (anyNA(number)) values else number)
  }
  values
}

# Runs `tool` on the arguments (a named list, NULL entries left out) with
# the extra arguments `fixed` (a named list of values as they are, recycled
# too) and returns the inputs used and the answer's columns. Each argument
# goes by its form's key, the tool's option name ("cut-point").
run_rows <- function(tool, args, fixed = list()) {
  args <- args[!vapply(args, is.null, logical(1))]
  rows <- recycled_rows(args)
  all <- c(args, fixed)
  keys <- chartr("_", "-", names(all))
  for (i in seq_along(all)) {
    if (is.factor(all[[i]])) all[[i]] <- as.character(all[[i]])
    if (!is.atomic(all[[i]]) || !(is.numeric(all[[i]]) || is.character(all[[i]]) || is.logical(all[[i]]))) {
      stop(names(all)[i], ": not a number, a text or a logical", call. = FALSE)
    }
  }
  result <- .pravex_rows(tool, keys, unname(all), rows, row_workers(args$threads, rows))
  # The forms' rows come in the arguments' names; the report's in its options'.
  named <- if (tool == "report") r_names else identity
  if (nzchar(result$message)) {
    message <- named(result$message)
    if (rows > 1) message <- sprintf("row %d: %s", length(result$status), message)
    stop(message, call. = FALSE)
  }
  notes <- unique(unlist(strsplit(result$notes, "\n", fixed = TRUE)))
  for (note in notes[nzchar(notes)]) warning(named(sub("^pravex-[a-z]+: ", "", note)), call. = FALSE)
  if (result$underflows > 0) {
    warning(sprintf("%d value%s below R's double range read as 0", result$underflows,
                    if (result$underflows == 1) "" else "s"), call. = FALSE)
  }
  inputs <- lapply(args, rep_len, rows)
  chosen <- unique(unlist(lapply(result$used, names)))
  for (name in intersect(chosen, names(inputs))) {
    values <- vapply(result$used, function(used) if (name %in% names(used)) used[[name]] else NA_character_,
                     character(1))
    left <- is.na(inputs[[name]]) & !is.na(values)
    if (any(left)) inputs[[name]][left] <- as_input_type(values[left], inputs[[name]])
  }
  structure(list(rows = rows, inputs = inputs, table = result$table, herds = result$herds),
            class = "pravex_rows")
}

# The data frame: the inputs used at each answer row, a name the CSV has
# holding the CSV's value; with `input_row` when a row of inputs may give
# several answer rows.
answer_frame <- function(run, keep_input_row = FALSE) {
  table <- run$table
  at <- table$input_row
  inputs <- lapply(run$inputs, function(v) v[at])
  for (name in intersect(names(inputs), names(table))) {
    inputs[[name]] <- table[[name]]
    table[[name]] <- NULL
  }
  if (!keep_input_row) table$input_row <- NULL
  frame <- c(inputs, table)
  if (keep_input_row) frame <- c(frame["input_row"], frame[names(frame) != "input_row"])
  as.data.frame(frame, stringsAsFactors = FALSE, optional = TRUE)
}
