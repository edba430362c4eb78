# Query plans, match ranges and snippets.
if(TARGET kavra_search)
  add_executable(bench_search_query ${CMAKE_CURRENT_LIST_DIR}/SearchQueryBench.cpp)
  target_link_libraries(bench_search_query PRIVATE kavra_search benchmark::benchmark)
endif()
