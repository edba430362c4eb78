# Copy-back on the X11 clipboard of a private Xvfb (the desktop tests'
# harness, so only with the tests), over an encrypted seeded history.
if(TARGET kavra_desktop_test_support)
  add_executable(kavra_copyback_bench ${CMAKE_CURRENT_LIST_DIR}/CopyBackBench.cpp)
  target_link_libraries(kavra_copyback_bench PRIVATE kavra_bench_model kavra_desktop_bench)
endif()
