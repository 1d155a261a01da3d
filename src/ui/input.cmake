# The input window, its entry fields and help text, and the About window.
target_sources(pravex_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/numericfield.cpp
  ${CMAKE_CURRENT_LIST_DIR}/numericfield.h
  ${CMAKE_CURRENT_LIST_DIR}/helptext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/helptext.h
  ${CMAKE_CURRENT_LIST_DIR}/pxinput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pxinput.h
  ${CMAKE_CURRENT_LIST_DIR}/pxtitle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pxtitle.h
)
