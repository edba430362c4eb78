# The capture pipeline on a Wayland desktop (a headless sway run as an
# unprivileged user, wl-copy as the other application): copy ratio 20 ms
# apart, copy-to-recorded latency, and a small copy after a 5 MiB text;
# --load beside stress-ng.
if(TARGET kavra_desktop_test_support)
  add_executable(kavra_wayland_capture_bench ${CMAKE_CURRENT_LIST_DIR}/WaylandCaptureBench.cpp)
  target_link_libraries(kavra_wayland_capture_bench PRIVATE kavra_bench_model kavra_desktop_bench)
endif()
