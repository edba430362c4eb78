# FreedMemory on glibc's own allocator: a program built without the
# sanitizers, whose allocators stand in for glibc's and keep what is freed.
# Only its own source and FreedMemory's, so nothing sanitized is linked.
kavra_collect_sources(_freed_memory_sources BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES Platform/allocator/FreedMemoryTest.cpp)
add_executable(kavra_freed_memory_tests ${_freed_memory_sources} ${PROJECT_SOURCE_DIR}/src/Platform/FreedMemory.cpp)
target_include_directories(kavra_freed_memory_tests PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(kavra_freed_memory_tests PRIVATE GTest::gtest_main)
set_target_properties(kavra_freed_memory_tests PROPERTIES AUTOMOC OFF)
foreach(_property COMPILE_OPTIONS LINK_OPTIONS)
  get_target_property(_options kavra_freed_memory_tests ${_property})
  if(_options)
    list(FILTER _options EXCLUDE REGEX "sanitize")
    set_target_properties(kavra_freed_memory_tests PROPERTIES ${_property} "${_options}")
  endif()
endforeach()
add_test(NAME kavra_freed_memory_tests COMMAND kavra_freed_memory_tests)
set_tests_properties(kavra_freed_memory_tests PROPERTIES LABELS unit)
