# Crash safety: a child process records clips and is killed at random moments.
add_executable(kavra_crash_child ${CMAKE_CURRENT_SOURCE_DIR}/Services/Storage/crash/CrashChild.cpp)
target_include_directories(kavra_crash_child PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(kavra_crash_child PRIVATE kavra_storage)

kavra_add_test_suite(kavra_crash_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Services/Storage/crash/ClipStoreCrashTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/Services/Storage/StoreTestSupport.cpp
  LIBS kavra_storage
  LABELS crash)
if(TARGET kavra_crash_tests)
  add_dependencies(kavra_crash_tests kavra_crash_child)
  target_compile_definitions(kavra_crash_tests PRIVATE KAVRA_CRASH_CHILD="$<TARGET_FILE:kavra_crash_child>")
endif()
