library(testthat)
library(pravex)

test_check("pravex")
