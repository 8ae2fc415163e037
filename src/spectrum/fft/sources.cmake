# The FFT library: the spectral primitives' vocabulary and magnitude, the
# transform with its plans, pass schedules, tables and kernels (plain and
# AVX, chosen at run time), the real-input transform built on it, and the
# windowed block spectrum the scan and the view take from it.
list(APPEND VEK_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/spectral.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fft.cpp
  ${CMAKE_CURRENT_LIST_DIR}/real_fft.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block_spectrum.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fft_passes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spectral_avx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fft_tables.cpp
)
