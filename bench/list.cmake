# The history list: time to the first rows, frame times while scrolling
# 10,000 loaded rows (thumbnails cold and warm) and the resident memory.
if(TARGET kavra_ui)
  add_executable(kavra_list_bench ${CMAKE_CURRENT_LIST_DIR}/ListBench.cpp)
  target_link_libraries(kavra_list_bench PRIVATE kavra_bench_history kavra_ui)
endif()
