# The waveform view: its arithmetic, the curve building and the playback
# conversion are portable (tested natively too); the window itself is Win32.
list(APPEND VEK_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/wave_geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/axis_labels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_mouse_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/curve_build.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pan_splice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_convert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/playback.cpp
)
if(WIN32)
  list(APPEND VEK_WIN_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/wave_render.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wave_render_axes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wave_nav.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wave_nav_draw.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wave_nav_mouse.cpp)
endif()
