# The history around a clip: the results controller growing it page by page
# from the centre, on the store driver's seeded history.
add_executable(kavra_context_bench ${CMAKE_CURRENT_LIST_DIR}/ContextBench.cpp)
target_link_libraries(kavra_context_bench PRIVATE kavra_bench_history kavra_app)
