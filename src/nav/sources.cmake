list(APPEND VEK_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/stack_layout.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/refusal_message.cpp)
if(WIN32)
  list(APPEND VEK_WIN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/nav_manager.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/nav_manager_files.cpp)
endif()
