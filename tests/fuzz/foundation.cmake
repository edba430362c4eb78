kavra_add_fuzzer(fuzz_clip_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClipRecordFuzz.cpp LIBS kavra_foundation)
kavra_add_fuzzer(fuzz_history_import SOURCES ${CMAKE_CURRENT_LIST_DIR}/HistoryImportFuzz.cpp LIBS kavra_foundation)
kavra_add_fuzzer(fuzz_history_header SOURCES ${CMAKE_CURRENT_LIST_DIR}/HistoryHeaderFuzz.cpp LIBS kavra_foundation)
kavra_add_fuzzer(fuzz_settings_import SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsImportFuzz.cpp LIBS kavra_foundation)
