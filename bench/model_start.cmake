# The application model's start-up over a seeded synthetic history:
# construction until the storage of the stored mode is open.
add_executable(kavra_model_start_bench ${CMAKE_CURRENT_LIST_DIR}/ModelStartBench.cpp)
target_link_libraries(kavra_model_start_bench PRIVATE kavra_bench_history kavra_app kavra_test_fakes)
