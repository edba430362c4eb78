# What large copies leave taken on the real executable under a private X
# server: resident size at rest before, at the peak, and a minute after ten
# 5 MiB texts were copied and stored.
if(TARGET kavra_desktop_test_support)
  add_executable(kavra_large_copy_memory_bench ${CMAKE_CURRENT_LIST_DIR}/LargeCopyMemoryBench.cpp)
  target_link_libraries(kavra_large_copy_memory_bench PRIVATE kavra_bench_history kavra_desktop_bench)
  target_include_directories(kavra_large_copy_memory_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_dependencies(kavra_large_copy_memory_bench kavra)
endif()
