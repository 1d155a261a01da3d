# The core rounds every product and every sum on its own (no fused
# multiply-add): the baseline x86-64 target has none, and Makevars asks for
# no flag that would add one. A least-cost survey's cost is m (c_h + n c_a);
# R's arithmetic rounds each operation, so it computes the same double. For
# these costs a fused n c_a + c_h rounds once and gives 94041.5 instead
# (seen with the package built with -mfma -ffp-contract=fast).
test_that("a least-cost survey's cost is rounded step by step, not contracted", {
  answer <- pravex_survey(herds = 2000, herd_prevalence = 0.02, herd_size = 300, sens = 0.9, spec = 0.99,
                          prevalence = 0.05, cost_herd = 5.53, cost_animal = 2.94)
  expect_identical(c(answer$herds_sampled, answer$sample_size), c(194, 163))
  expected <- answer$herds_sampled * (answer$cost_herd + answer$sample_size * answer$cost_animal)
  expect_identical(sprintf("%a", answer$cost), sprintf("%a", expected))
  expect_false(answer$cost == 94041.5)
})
