# The command-line tools beside the package: their CSV is what each
# function's rows must equal, double for double.

tool_folder <- function() {
  folder <- Sys.getenv("PRAVEX_BIN")
  if (!nzchar(folder)) skip("PRAVEX_BIN is not set: the tools' CSV to compare with is not at hand")
  folder
}

# The tool's CSV for `args` (a character vector of its options), as texts.
tool_csv <- function(tool, args) {
  program <- file.path(tool_folder(), tool)
  if (!file.exists(program)) skip(paste(program, "is not there"))
  out <- suppressWarnings(system2(program, c(args, "--format", "csv"), stdout = TRUE, stderr = FALSE))
  if (!length(out)) stop(tool, " wrote nothing for ", paste(args, collapse = " "))
  utils::read.csv(text = out, colClasses = "character", na.strings = character(), check.names = FALSE)
}

# Whether the double `x` is the one the tool wrote as `text`: the tool
# writes a double as its shortest round-trip decimal or to 17 significant
# digits, and each of those forms names one double, so comparing the texts
# compares the bits without reading them back.
same_double <- function(x, text) {
  if (!nzchar(text)) return(is.na(x))
  if (is.na(x)) return(FALSE)
  text %in% c(pravex:::.pravex_numbers(x), sprintf("%.17g", x))
}

# Every column of the tool's CSV, row for row, in the frame's rows `rows`.
expect_rows_equal_csv <- function(frame, rows, csv, label) {
  expect_equal(length(rows), nrow(csv), label = paste(label, "rows"))
  for (name in names(csv)) {
    expect_true(name %in% names(frame), label = paste(label, "has", name))
    got <- frame[[name]][rows]
    for (i in seq_len(nrow(csv))) {
      want <- csv[[name]][i]
      ok <- if (is.numeric(got)) same_double(got[i], want) else identical(if (is.na(got[i])) "" else got[i], want)
      expect_true(ok, label = sprintf("%s row %d %s: %s for the tool's %s", label, i, name,
                                      if (is.numeric(got)) sprintf("%.17g", got[i]) else got[i], want))
    }
  }
}
