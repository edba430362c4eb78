# The sidebar's selection model on 10,000 displayed rows (each operation with
# its hand-over) and the sidebar list's row reporting while scrolling 5,000 rows.
if(TARGET kavra_ui)
  add_executable(kavra_sidebar_selection_bench ${CMAKE_CURRENT_LIST_DIR}/SidebarSelectionBench.cpp)
  target_link_libraries(kavra_sidebar_selection_bench PRIVATE kavra_ui)
  # The selection tests' host, which derives the cursor's event as the model does.
  target_include_directories(kavra_sidebar_selection_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
