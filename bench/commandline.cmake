# The ways to the sidebar on the real executable under a private Xvfb and
# openbox (the desktop tests' harness, so only with the tests): on an X11
# session the command line beside the hot key, on a Wayland one (a headless
# sway, the fake GlobalShortcuts portal on a private bus) the portal's
# activation beside the command line.
if(TARGET kavra_desktop_test_support AND TARGET kavra_portal_bus)
  add_executable(kavra_command_line_bench ${CMAKE_CURRENT_LIST_DIR}/CommandLineBench.cpp)
  target_link_libraries(kavra_command_line_bench PRIVATE kavra_bench_history kavra_desktop_bench kavra_portal_bus
                        PkgConfig::XCB)
  add_dependencies(kavra_command_line_bench kavra kavra_textfieldwindow)
  # The command as a desktop runs it: the kavra front program.
  kavra_define_paths(kavra_command_line_bench KAVRA_APP_PATH="$<TARGET_FILE:kavra>")
endif()
