# The overview bar: its geometry and colours (portable) and the window.
list(APPEND VEK_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tracker_layout.cpp
     ${CMAKE_CURRENT_LIST_DIR}/thumbnail_curve.cpp)
if(WIN32)
  list(APPEND VEK_WIN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tracker_nav.cpp)
endif()
