# The hot key while the command line lists the whole history, on the real
# executable under a private Xvfb and openbox (the desktop tests' harness, so
# only with the tests): the hot key's time to the sidebar idle and beside
# full listings, each listing's main-thread time and the application's
# resident memory before, during and after.
if(TARGET kavra_desktop_test_support)
  add_executable(kavra_command_list_bench ${CMAKE_CURRENT_LIST_DIR}/CommandListBench.cpp)
  target_link_libraries(kavra_command_list_bench PRIVATE kavra_bench_history kavra_desktop_bench PkgConfig::XCB)
  add_dependencies(kavra_command_list_bench kavra kavra_textfieldwindow)
endif()
