# Windows targets beyond the per-file globs of tests/wine and bench/win32.

# The host's PNG writer, tested in-process with the zlib it links.
target_sources(vt_png_file PRIVATE ${CMAKE_SOURCE_DIR}/host/png_file.cpp)
target_link_libraries(vt_png_file PRIVATE ${VEK_ZLIB_STATIC})
# vt_host inflates the host's screenshots.
target_link_libraries(vt_host PRIVATE ${VEK_ZLIB_STATIC})
