kavra_add_fuzzer(fuzz_clip_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClipRecordFuzz.cpp LIBS kavra_foundation)
