# The store's timed driver: a seeded synthetic history of N clips, then list
# pages, event fetches, recording, search and pruning, one figure per line.
add_executable(kavra_store_bench
  ${CMAKE_CURRENT_LIST_DIR}/StoreBenchDriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreBenchHistory.cpp)
target_include_directories(kavra_store_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kavra_store_bench PRIVATE kavra_storage)
