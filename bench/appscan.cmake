# The application scanner over a generated 2,000-entry applications tree: a
# full scan (app_scan_cold) and an answer from its cache (app_scan_cached).
add_executable(kavra_appscan_bench ${CMAKE_CURRENT_LIST_DIR}/AppScanBench.cpp)
target_link_libraries(kavra_appscan_bench PRIVATE kavra_bench_history kavra_app)
