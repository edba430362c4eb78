# The command line's way to the sidebar beside the hot key's, on the real
# executable under a private Xvfb and openbox (the desktop tests' harness, so
# only with the tests).
if(TARGET kavra_desktop_test_support)
  add_executable(kavra_command_line_bench ${CMAKE_CURRENT_LIST_DIR}/CommandLineBench.cpp)
  target_link_libraries(kavra_command_line_bench PRIVATE kavra_bench_history kavra_desktop_bench PkgConfig::XCB)
  add_dependencies(kavra_command_line_bench kavra kavra_textfieldwindow)
endif()
