# History lists and retention pruning over 1,000,000 events.
add_executable(kavra_history_bench ${CMAKE_CURRENT_LIST_DIR}/HistoryBench.cpp)
target_link_libraries(kavra_history_bench PRIVATE kavra_storage benchmark::benchmark SQLite::SQLite3)
