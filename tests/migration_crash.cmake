# Crash safety of the storage-mode switch: a child drives the real model and
# is killed in every phase of a switch.
kavra_collect_sources(MIGRATION_CRASH_CHILD_SOURCES BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES ViewModels/crash/MigrationCrashChild.cpp)
add_executable(kavra_migration_crash_child ${MIGRATION_CRASH_CHILD_SOURCES})
target_include_directories(kavra_migration_crash_child PRIVATE ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kavra_migration_crash_child PRIVATE kavra_app kavra_test_fakes)

kavra_add_test_suite(kavra_migration_crash_tests
  FILES ViewModels/crash/MigrationCrashTest.cpp
  LIBS kavra_storage kavra_store_test_support
  LABELS crash)
if(TARGET kavra_migration_crash_tests)
  add_dependencies(kavra_migration_crash_tests kavra_migration_crash_child)
  target_compile_definitions(kavra_migration_crash_tests PRIVATE
    KAVRA_MIGRATION_CRASH_CHILD="$<TARGET_FILE:kavra_migration_crash_child>")
endif()
