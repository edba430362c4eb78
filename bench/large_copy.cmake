# A small copy made after a large high-entropy text, through the capture
# pipeline under a private X server: its time until recorded, idle or beside
# a load the bench makes itself.
if(TARGET kavra_desktop_test_support)
  add_executable(kavra_large_copy_bench ${CMAKE_CURRENT_LIST_DIR}/LargeCopyBench.cpp)
  target_link_libraries(kavra_large_copy_bench PRIVATE kavra_bench_model kavra_desktop_bench)
endif()
