# Windows targets beyond the per-file globs of tests/wine and bench/win32.

# The host's PNG writer, tested in-process with the zlib it links.
target_sources(vt_png_file PRIVATE ${CMAKE_SOURCE_DIR}/host/png_file.cpp)
target_link_libraries(vt_png_file PRIVATE ${VEK_ZLIB_STATIC})
# vt_host inflates the host's screenshots.
target_link_libraries(vt_host PRIVATE ${VEK_ZLIB_STATIC})

# The long stress run (not a test: run it by hand, see its header).
add_executable(vb_stress_run ${CMAKE_SOURCE_DIR}/bench/win32/stress_run.cpp ${VEK_RC_SOURCES})
target_compile_options(vb_stress_run PRIVATE ${VEK_WARNINGS})
target_include_directories(vb_stress_run PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR})
target_link_libraries(vb_stress_run PRIVATE vek_win gtest)
