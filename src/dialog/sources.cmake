list(APPEND VEK_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/field_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chosen_path.cpp)
if(WIN32)
  list(APPEND VEK_WIN_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/prop_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_chooser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tool_tip_wnd.cpp)
endif()
