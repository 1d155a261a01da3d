# Manual pages (section 1) made by help2man from a tool's --help and
# --version, with the exit statuses and the examples from the TOOL.h2m file
# beside the tool's source. Without help2man there are none, and the package
# refuses to be made (cmake/PravexPackage.cmake).
find_program(PRAVEX_HELP2MAN help2man)
find_program(PRAVEX_GZIP gzip)
if(PRAVEX_HELP2MAN AND PRAVEX_GZIP)
  set(PRAVEX_MANPAGES ON)
  add_custom_target(manpages ALL)
else()
  set(PRAVEX_MANPAGES OFF)
  message(STATUS "help2man or gzip not found: no manual pages, no Debian package")
endif()

# The compressed page TOOL.1.gz in the build's man folder, installed into
# MANDIR/man1; remade when the tool or its .h2m file changes.
function(pravex_manpage tool)
  if(NOT PRAVEX_MANPAGES)
    return()
  endif()
  set(include ${CMAKE_CURRENT_SOURCE_DIR}/${tool}.h2m)
  set(page ${PROJECT_BINARY_DIR}/man/${tool}.1)
  # gzip -n leaves the name and time out, so the same page gives the same file.
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8
            ${PRAVEX_HELP2MAN} --no-info --section=1 --include=${include}
            --output=${page} $<TARGET_FILE:${tool}>
    COMMAND ${PRAVEX_GZIP} -9nf ${page}
    DEPENDS ${tool} ${include}
    COMMENT "Manual page ${tool}(1)"
    VERBATIM)
  add_custom_target(${tool}-manpage DEPENDS ${page}.gz)
  add_dependencies(manpages ${tool}-manpage)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
