# Text recognition: a dense 1080p screenshot and a large photo with the four
# languages, the engine's start, its peak memory and the memory after its
# idle release.
if(TARGET kavra_ocr)
  add_executable(kavra_ocr_bench ${CMAKE_CURRENT_LIST_DIR}/OcrBench.cpp)
  target_link_libraries(kavra_ocr_bench PRIVATE kavra_ocr Qt6::Gui)
endif()
