# vekhost.exe: the reference host. It knows the plug-in only through the
# library's exports and its own declarations of the interface (zel_abi.h);
# it links nothing of the plug-in's interface or windows. The analyze
# command runs the portable core's scan (vek_core) with the core's two
# Windows back ends (file streams, debugger output).
add_executable(vekhost
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/usage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/info_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tone_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analyze_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plugin_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/processor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preset_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sample_type.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/png_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screenshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_answerer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/debug_capture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paths.cpp
  ${CMAKE_SOURCE_DIR}/src/source/byte_stream_win32.cpp
  ${CMAKE_SOURCE_DIR}/src/toolkit/trace_win32.cpp)
target_include_directories(vekhost PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_options(vekhost PRIVATE ${VEK_WARNINGS})
# wmain: the command line as wide text, whatever the 8-bit code page holds.
target_link_options(vekhost PRIVATE -municode)
# zlib's static archive (the MinGW zlib package): the host needs no zlib1.dll.
find_library(VEK_ZLIB_STATIC NAMES libz.a REQUIRED)
target_link_libraries(vekhost PRIVATE vek_core ${VEK_ZLIB_STATIC} user32 gdi32 comdlg32 kernel32)
add_dependencies(vekhost VekReader)
