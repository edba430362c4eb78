# The preview: opening it on a large history until its activity is listed,
# and expanding large stored representations, offscreen, with the longest
# stall of a 1 ms GUI timer and the resident memory.
if(TARGET kavra_ui)
  add_executable(kavra_preview_bench ${CMAKE_CURRENT_LIST_DIR}/PreviewBench.cpp)
  target_link_libraries(kavra_preview_bench PRIVATE kavra_bench_model kavra_ui)
endif()
