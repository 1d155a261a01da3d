# pravex_add_test(NAME SOURCES files... LIBS libs... [LABELS labels...] [GUI])
# One test program per module, run by CTest from the build folder. Every test
# program may include the test-support header (tests/support/testsupport.h).
# GUI marks a windows' test: label ui, on Qt's offscreen platform, run twice:
# as NAME, and as NAME_comma_decimal under a locale that writes 0.5 as "0,5"
# (scripts/setup.sh generates it), which Qt adopts at its start.
function(pravex_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} pravex_testsupport)
  pravex_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set(labels ${ARG_LABELS})
  if(ARG_GUI)
    list(APPEND labels ui)
    list(REMOVE_DUPLICATES labels)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    add_test(NAME ${name}_comma_decimal COMMAND ${name})
    set_tests_properties(${name}_comma_decimal PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=de_DE.UTF-8"
                         LABELS "${labels}")
  endif()
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
endfunction()
