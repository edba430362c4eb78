# The main of the benchmarks that run under a private X server (the desktop
# tests' harness, so only with the tests).
if(TARGET kavra_desktop_test_support)
  add_library(kavra_desktop_bench STATIC ${CMAKE_CURRENT_LIST_DIR}/DesktopBench.cpp)
  target_include_directories(kavra_desktop_bench PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(kavra_desktop_bench PUBLIC kavra_desktop_test_support Qt6::Gui)
endif()
