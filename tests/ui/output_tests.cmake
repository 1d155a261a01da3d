# The shared fixture of every window test program (see guitest.h).
add_library(pravex_guitest STATIC guitest.cpp guitest.h)
target_include_directories(pravex_guitest PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pravex_guitest PUBLIC Qt6::Widgets Qt6::Test)
pravex_warnings(pravex_guitest)

pravex_add_test(test_guitest SOURCES test_guitest.cpp LIBS pravex_guitest LABELS ui)
set_tests_properties(test_guitest PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)

pravex_add_test(test_output SOURCES test_output.cpp LIBS pravex_ui pravex_guitest Qt6::Test LABELS ui)
set_tests_properties(test_output PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
