# The shell completions, run against a stand-in kavra.
add_test(NAME kavra_shell_completions
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/shell/completions-test.sh ${PROJECT_SOURCE_DIR}/resources/completions)
set_tests_properties(kavra_shell_completions PROPERTIES LABELS unit)

# The run command ended by Ctrl+C leaves nothing running; a session bus
# started for it included. Skipped without dbus-x11, which starts one.
add_test(NAME kavra_run_cleanup
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/run_cleanup_test.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(kavra_run_cleanup PROPERTIES LABELS desktop SKIP_RETURN_CODE 77 TIMEOUT 300)
