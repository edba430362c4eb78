# The sidebar from the hot-key press to the panel mapped with its first page
# of recent rows, over a seeded history on a private Xvfb and openbox (the
# desktop tests' harness, so only with the tests).
if(TARGET kavra_desktop_test_support)
  add_executable(kavra_sidebar_bench ${CMAKE_CURRENT_LIST_DIR}/SidebarBench.cpp)
  target_link_libraries(kavra_sidebar_bench PRIVATE kavra_bench_model kavra_ui kavra_desktop_test_support)
  # --paste pastes into the desktop tests' text-field window.
  if(TARGET kavra_textfieldwindow)
    add_dependencies(kavra_sidebar_bench kavra_textfieldwindow)
  endif()
endif()
