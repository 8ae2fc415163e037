include(${CMAKE_CURRENT_LIST_DIR}/fft/sources.cmake)

# The windows applied before a transform and the scan.
list(APPEND VEK_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan_core.cpp
)

# The spectrum view: colours and range arithmetic (portable) and the window.
list(APPEND VEK_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/spectrum_colours.cpp
  ${CMAKE_CURRENT_LIST_DIR}/freq_range.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spectrum_labels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spectrum_curve.cpp
)
if(WIN32)
  list(APPEND VEK_WIN_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fft_nav.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fft_nav_draw.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fft_nav_axes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dlg_scan.cpp)
endif()

# The spectrum view's mouse: where a point lies and what it reads (portable)
# and the handlers.
list(APPEND VEK_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/spectrum_mouse_map.cpp)
if(WIN32)
  list(APPEND VEK_WIN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fft_nav_mouse.cpp)
endif()
