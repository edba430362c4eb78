# Crash safety: a child process records clips and is killed at random moments.
kavra_collect_sources(CRASH_CHILD_SOURCES BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES Services/Storage/crash/CrashChild.cpp)
add_executable(kavra_crash_child ${CRASH_CHILD_SOURCES})
target_include_directories(kavra_crash_child PRIVATE ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kavra_crash_child PRIVATE kavra_storage)

kavra_add_test_suite(kavra_crash_tests
  FILES Services/Storage/crash/ClipStoreCrashTest.cpp
  LIBS kavra_storage kavra_store_test_support
  LABELS crash)
if(TARGET kavra_crash_tests)
  add_dependencies(kavra_crash_tests kavra_crash_child)
  target_compile_definitions(kavra_crash_tests PRIVATE KAVRA_CRASH_CHILD="$<TARGET_FILE:kavra_crash_child>")
endif()
