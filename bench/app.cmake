# The application's own costs on the real executable under a private Xvfb and
# openbox (the desktop tests' harness, so only with the tests): start-up over
# seeded histories, memory, idle CPU, the hot key and the paste.
if(TARGET kavra_desktop_test_support)
  add_executable(kavra_app_bench ${CMAKE_CURRENT_LIST_DIR}/AppBench.cpp)
  target_link_libraries(kavra_app_bench PRIVATE kavra_bench_history kavra_desktop_bench PkgConfig::XCB)
  add_dependencies(kavra_app_bench kavra kavra_textfieldwindow)
endif()
