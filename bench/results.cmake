# The results controller's timed driver: the real controller on the store
# driver's seeded history, in an event loop.
add_executable(kavra_results_bench ${CMAKE_CURRENT_LIST_DIR}/ResultsBenchDriver.cpp)
target_link_libraries(kavra_results_bench PRIVATE kavra_bench_history kavra_app)
