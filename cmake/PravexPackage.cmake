# The Debian package: `cpack -G DEB` in the build folder. It installs under
# /usr the desktop program with its desktop entry and icons, the four tools,
# their manual pages, the README and the licence; its dependencies are the
# libraries dpkg-shlibdeps finds the programs linked with, and the Qt
# platform plugins, which the program loads at start and no library names.
set(CPACK_PACKAGE_NAME ${PRAVEX_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Pravex")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "herd-level sensitivity and specificity calculator")
# The long description in lines of Debian's width.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Pravex computes the sensitivity and specificity of a herd test from those"
  "of the test applied to each sampled animal, exactly: the report of sample"
  "sizes and cut-points, the design that reaches target herd sensitivity and"
  "specificity, what the reactors found say about the herd, and surveys of"
  "many herds. The desktop program pravex and the command-line tools"
  "pravex-report, pravex-design, pravex-interpret and pravex-survey.")
set(PRAVEX_PACKAGE_MAINTAINER "Pravex maintainers <maintainers@pravex.invalid>"
    CACHE STRING "The Debian package's Maintainer field")
set(CPACK_PACKAGE_CONTACT "${PRAVEX_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")

# A source archive (`make package_source`) leaves out the history and this build.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/[.]git/" "^${PROJECT_BINARY_DIR}/")

# Read by cpack, which refuses a package without the program or its pages.
set(CPACK_PRAVEX_COMPLETE_PACKAGE ON)
if(NOT PRAVEX_BUILD_UI OR NOT PRAVEX_MANPAGES)
  set(CPACK_PRAVEX_COMPLETE_PACKAGE OFF)
endif()
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PravexCPackChecks.cmake)

include(CPack)
