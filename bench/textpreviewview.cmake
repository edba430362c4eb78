# Text preview on the GUI thread: colours applied, find keystrokes, 8 MiB
# clips opened and acted on, with the longest GUI stall.
if(TARGET kavra_ui)
  add_executable(kavra_textpreview_view_bench ${CMAKE_CURRENT_LIST_DIR}/TextPreviewViewBench.cpp)
  target_link_libraries(kavra_textpreview_view_bench PRIVATE kavra_ui)
endif()
