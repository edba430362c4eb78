# Search probe: per-step times of the store driver's search queries over a
# kept history, and a dump of their results to compare two builds.
add_executable(kavra_search_probe
  ${CMAKE_CURRENT_LIST_DIR}/SearchProbe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreBenchHistory.cpp)
target_include_directories(kavra_search_probe PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kavra_search_probe PRIVATE kavra_storage)
