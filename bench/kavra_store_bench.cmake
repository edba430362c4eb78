# The seeded history the timed drivers share: its generator, folder, marker
# and reuse with --keep.
add_library(kavra_bench_history STATIC
  ${CMAKE_CURRENT_LIST_DIR}/StoreBenchHistory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BenchHistoryFolder.cpp)
target_include_directories(kavra_bench_history PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kavra_bench_history PUBLIC kavra_storage)

# The store's timed driver: a seeded synthetic history of N clips, then list
# pages, event fetches, recording, search and pruning, one figure per line.
add_executable(kavra_store_bench ${CMAKE_CURRENT_LIST_DIR}/StoreBenchDriver.cpp)
target_link_libraries(kavra_store_bench PRIVATE kavra_bench_history)
