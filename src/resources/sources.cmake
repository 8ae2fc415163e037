# The resource script: dialogs 16000..16003, menus 16004..16009, icon 5 and
# the version block. Compiled into the DLL and into every Wine test.
list(APPEND VEK_RC_SOURCES ${CMAKE_CURRENT_LIST_DIR}/VekReader.rc)

# windres gives the build no dependency file: name what the script pulls in.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/VekReader.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/resource.h;${CMAKE_CURRENT_LIST_DIR}/vekreader.ico")
