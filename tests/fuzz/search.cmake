kavra_add_fuzzer(fuzz_search SOURCES ${CMAKE_CURRENT_LIST_DIR}/SearchFuzz.cpp LIBS kavra_search)
