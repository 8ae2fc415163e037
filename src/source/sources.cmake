# Audio sources and formats: the record, the file types, the RIFF WAVE header,
# sample decoding and the shared byte streams.
list(APPEND VEK_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/byte_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/source_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sample_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/refusal.cpp
)

# The file stream is the one platform piece under the core: the POSIX one
# builds with it, the Windows one goes with the other Win32 code (vek_win is
# an object library, so its definitions are on every link line before the
# core asks for them).
if(WIN32)
  list(APPEND VEK_WIN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/byte_stream_win32.cpp)
else()
  list(APPEND VEK_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/byte_stream_posix.cpp)
endif()

# The peak cache pass (portable) and its progress dialog (Win32).
list(APPEND VEK_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/peak_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/peak_levels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/peak_cache_avx2.cpp)
if(WIN32)
  list(APPEND VEK_WIN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dlg_load.cpp)
endif()
