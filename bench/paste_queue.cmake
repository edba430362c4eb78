# The paste-queue panels: one queue change of a long queue redrawn by a main
# window panel and a sidebar panel over one model, offscreen.
if(TARGET kavra_ui)
  add_executable(kavra_paste_queue_bench ${CMAKE_CURRENT_LIST_DIR}/PasteQueueBench.cpp)
  target_link_libraries(kavra_paste_queue_bench PRIVATE kavra_bench_history kavra_ui)
endif()
