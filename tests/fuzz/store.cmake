kavra_add_fuzzer(fuzz_content_identity SOURCES ${CMAKE_CURRENT_LIST_DIR}/ContentIdentityFuzz.cpp LIBS kavra_storage)
