# An application model over a seeded synthetic history, shared by the drivers
# that time the model and its windows, and the capture drivers' model of the
# X11 clipboard over a scratch folder.
add_library(kavra_bench_model STATIC
  ${CMAKE_CURRENT_LIST_DIR}/BenchModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureModel.cpp)
target_include_directories(kavra_bench_model PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(kavra_bench_model PUBLIC kavra_bench_history kavra_app kavra_platform_x11 kavra_test_fakes)

# The application model's start-up over a seeded synthetic history:
# construction until the storage of the stored mode is open.
add_executable(kavra_model_start_bench ${CMAKE_CURRENT_LIST_DIR}/ModelStartBench.cpp)
target_link_libraries(kavra_model_start_bench PRIVATE kavra_bench_model)
