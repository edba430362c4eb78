# The walkthrough offscreen: each page's arrival after Next, the paints while
# it slides in, its CPU at rest, and the pages' own phases, which each page
# adds in its own bench/OnboardingBench<Page>.cpp.
if(TARGET kavra_ui)
  file(GLOB ONBOARDING_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/OnboardingBench*.cpp)
  add_executable(kavra_onboarding_bench ${ONBOARDING_BENCH_SOURCES})
  target_link_libraries(kavra_onboarding_bench PRIVATE kavra_bench_model kavra_ui)
endif()
