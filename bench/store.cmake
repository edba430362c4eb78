# Clip store core: content hashing, chunking for the full-text index, and
# indexing one large text.
add_executable(kavra_store_micro_bench ${CMAKE_CURRENT_LIST_DIR}/StoreBench.cpp)
target_link_libraries(kavra_store_micro_bench PRIVATE kavra_storage benchmark::benchmark)
