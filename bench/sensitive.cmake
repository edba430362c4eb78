# Sensitive-content detector throughput on ordinary text.
if(TARGET kavra_sensitive)
  add_executable(bench_sensitive ${CMAKE_CURRENT_LIST_DIR}/SensitiveContentBench.cpp)
  target_link_libraries(bench_sensitive PRIVATE kavra_sensitive benchmark::benchmark)
endif()
