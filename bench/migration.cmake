# The storage-mode switch of the real model, both ways, headless.
add_executable(kavra_migration_bench ${CMAKE_CURRENT_LIST_DIR}/MigrationBench.cpp)
target_link_libraries(kavra_migration_bench PRIVATE kavra_bench_model)
