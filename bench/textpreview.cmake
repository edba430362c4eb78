# Text preview: language detection per language, on large and hostile texts,
# and JSON and XML formatting, with the XML bombs' time and peak memory.
if(TARGET kavra_textpreview)
  add_executable(kavra_textpreview_bench ${CMAKE_CURRENT_LIST_DIR}/TextPreviewBench.cpp)
  target_link_libraries(kavra_textpreview_bench PRIVATE kavra_bench_history kavra_textpreview)
endif()
