# The application model's start-up over a seeded synthetic history:
# construction until the storage of the stored mode is open.
add_executable(kavra_model_start_bench
  ${CMAKE_CURRENT_LIST_DIR}/ModelStartBench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreBenchHistory.cpp)
target_include_directories(kavra_model_start_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kavra_model_start_bench PRIVATE kavra_app)
