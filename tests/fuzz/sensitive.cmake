kavra_add_fuzzer(fuzz_sensitive SOURCES ${CMAKE_CURRENT_LIST_DIR}/SensitiveContentFuzz.cpp LIBS kavra_sensitive)
