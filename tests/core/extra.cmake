# Extra link libraries of the native core tests: FFTW 3 is the reference of
# the transform tests.
target_link_libraries(vek_core_tests PRIVATE fftw3)
