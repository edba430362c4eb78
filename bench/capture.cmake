# The capture pipeline end to end under a private X server (Xvfb + openbox,
# the desktop tests' harness): copy ratio, latency and order at four gaps, and
# copies made during another owner's INCR transfer.
if(TARGET kavra_desktop_test_support)
  add_executable(kavra_capture_bench ${CMAKE_CURRENT_LIST_DIR}/CaptureBench.cpp)
  target_link_libraries(kavra_capture_bench PRIVATE kavra_bench_model kavra_ocr kavra_desktop_bench)
  # --app copies into the real application; its executable (not the kavra
  # command in front of it) is also the text recognition worker.
  add_dependencies(kavra_capture_bench kavra kavra_clipboard_owner)
  kavra_define_paths(kavra_capture_bench KAVRA_APP_PATH="$<TARGET_FILE:kavra_application>")
endif()
