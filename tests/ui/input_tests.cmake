# The input window, the entry field, the About window and start-up.
pravex_add_test(test_input SOURCES test_input.cpp LIBS pravex_ui pravex_guitest LABELS ui)
set_tests_properties(test_input PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
pravex_add_test(test_startup SOURCES test_startup.cpp LIBS pravex_startup pravex_guitest LABELS ui)
set_tests_properties(test_startup PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
