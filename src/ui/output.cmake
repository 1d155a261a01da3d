# The output window: the report view, the printer text device, the window.
target_sources(pravex_ui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/reportview.h ${CMAKE_CURRENT_SOURCE_DIR}/reportview.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/textprinter.h ${CMAKE_CURRENT_SOURCE_DIR}/textprinter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pxoutput.h ${CMAKE_CURRENT_SOURCE_DIR}/pxoutput.cpp)
