list(APPEND VEK_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/trace.cpp)
if(WIN32)
  list(APPEND VEK_WIN_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/trace_win32.cpp
    ${CMAKE_CURRENT_LIST_DIR}/module.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/worker_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/handles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ansi_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fonts.cpp)
else()
  list(APPEND VEK_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/trace_posix.cpp)
endif()
# Which axis labels are drawn: shared by the waveform and spectrum views.
list(APPEND VEK_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/label_spacing.cpp)
