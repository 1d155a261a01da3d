# Read by cpack before it makes each package: the binary package holds the
# desktop program and the manual pages, so a build without either (configured
# with -DPRAVEX_BUILD_UI=OFF, or help2man missing) makes none.
if(NOT CPACK_GENERATOR MATCHES "TGZ" AND NOT CPACK_PRAVEX_COMPLETE_PACKAGE)
  message(FATAL_ERROR "The package needs the desktop program (PRAVEX_BUILD_UI) "
                      "and help2man for the manual pages (scripts/setup.sh installs it)")
endif()
