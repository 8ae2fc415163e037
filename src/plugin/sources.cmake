# The preset chunk's reading is portable; the rest of the plug-in object is
# Win32.
list(APPEND VEK_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/preset_codec.cpp)
if(WIN32)
  list(APPEND VEK_WIN_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/zel_effect.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plug_in.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vek_reader_app.cpp)
  list(APPEND VEK_DLL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/exports.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VekReader.def)
endif()
