# The preview: opening it on a large history until its activity is listed,
# its Details tab and large stored representations, large images, zoom and a
# long file list, offscreen; the clipboard inspector and the floating window
# on a private Xvfb and openbox (the desktop tests' harness, so only with the
# tests). GUI-thread stalls and resident memory throughout.
if(TARGET kavra_ui AND TARGET kavra_desktop_test_support)
  add_executable(kavra_preview_bench
    ${CMAKE_CURRENT_LIST_DIR}/PreviewBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PreviewBenchDetail.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PreviewBenchImages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PreviewBenchDesktop.cpp)
  target_link_libraries(kavra_preview_bench PRIVATE kavra_bench_model kavra_ui kavra_desktop_test_support)
  # The inspector's contents come from the desktop tests' clipboard owner.
  add_dependencies(kavra_preview_bench kavra_clipboard_owner)
endif()
