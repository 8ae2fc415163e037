# vekhost.exe itself, run by ctest under Wine: what a user sees first. The
# detailed checks of the host (options, failures, files, logs, window) are
# in host_test.cpp (vt_host), which starts vekhost.exe as a process.
add_dependencies(vt_host vekhost)
# vt_analyze runs vekhost analyze as a process.
add_dependencies(vt_analyze vekhost)
# vt_host also checks some of the host's parts in-process.
target_sources(vt_host PRIVATE
  ${CMAKE_SOURCE_DIR}/host/host_session.cpp
  ${CMAKE_SOURCE_DIR}/host/sample_type.cpp
  ${CMAKE_SOURCE_DIR}/host/line_log.cpp
  ${CMAKE_SOURCE_DIR}/host/dialog_answerer.cpp
  ${CMAKE_SOURCE_DIR}/host/debug_capture.cpp
  ${CMAKE_SOURCE_DIR}/host/open_check.cpp)

add_test(NAME host.info COMMAND vekhost info WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set_tests_properties(host.info PROPERTIES TIMEOUT 120
  PASS_REGULAR_EXPRESSION "name: VekReader[\r\n]+kind: 95[\r\n]")

# A whole unattended session: render, preset, screenshot, in one run.
add_test(NAME host.session
         COMMAND vekhost run --block 256 --render 4410 --out ${CMAKE_BINARY_DIR}/host_session.wav
                 --save-preset ${CMAKE_BINARY_DIR}/host_session.vpreset
                 --screenshot ${CMAKE_BINARY_DIR}/host_session.png
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set_tests_properties(host.session PROPERTIES TIMEOUT 120
  PASS_REGULAR_EXPRESSION "rendered: 4410 frames in 18 cycles.*preset saved: 12 bytes.*screenshot: [0-9]+x[0-9]+")

# Tests that type into fields rely on the keyboard focus, which a window
# of another test process may take away (Wine shares one desktop): they run
# alone.
set_tests_properties(wine.file_chooser wine.prop_dialog PROPERTIES RUN_SERIAL TRUE)
# The auto-scroll timers read the shared mouse position, which another
# test moves with SetCursorPos: those tests run alone too.
set_tests_properties(wine.wave_mouse wine.fft_nav_mouse PROPERTIES RUN_SERIAL TRUE)

# vt_host_scan runs vekhost run --scan / --log-scale as a process.
add_dependencies(vt_host_scan vekhost)

# WAV files written by sox, ffmpeg and by hand, played through the DLL by
# vekhost.exe: pins, caches and refusals checked against the test's own
# decoding of each file.
add_test(NAME wine.wav_family
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/wine/wav_family_test.py --bin ${CMAKE_BINARY_DIR}/bin)
set_tests_properties(wine.wav_family PROPERTIES TIMEOUT 600)

# The main dialog and the views at 120 and 144 DPI (125 % and 150 %), each
# in a prefix copy of its own with that LogPixels; the shared prefix stays
# at 96, where wine.dpi_layout runs.
foreach(dpi 120 144)
  add_test(NAME wine.dpi_layout_${dpi}
           COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/run_at_dpi.sh ${dpi} $<TARGET_FILE:vt_dpi_layout>
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(wine.dpi_layout_${dpi} PROPERTIES TIMEOUT 600)
endforeach()

# Paths in a double-byte ANSI code page: the program runs in a Japanese
# Unix locale, which gives Wine's process code page 932. It drives the Open
# dialog, so it runs alone like the other tests that need the focus.
add_executable(vt_ansi_paths ${CMAKE_SOURCE_DIR}/tests/wine/ansi_paths.cpp ${VEK_RC_SOURCES})
target_compile_options(vt_ansi_paths PRIVATE ${VEK_WARNINGS})
target_include_directories(vt_ansi_paths PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR})
target_link_libraries(vt_ansi_paths PRIVATE vek_win gtest gtest_main)
add_test(NAME wine.ansi_paths
         COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/run_in_locale.sh ja_JP UTF-8 $<TARGET_FILE:vt_ansi_paths>
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set_tests_properties(wine.ansi_paths PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)

# The preview font is read from a real Open dialog: it needs the focus.
set_tests_properties(wine.fonts PROPERTIES RUN_SERIAL TRUE)
# It moves the shared pointer with SetCursorPos.
set_tests_properties(wine.platform_failures PROPERTIES RUN_SERIAL TRUE)
# It drives the Open dialog.
set_tests_properties(wine.long_path PROPERTIES RUN_SERIAL TRUE)
