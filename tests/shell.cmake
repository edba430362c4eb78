# The shell completions, run against a stand-in kavra.
add_test(NAME kavra_shell_completions
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/shell/completions-test.sh ${PROJECT_SOURCE_DIR}/resources/completions)
set_tests_properties(kavra_shell_completions PROPERTIES LABELS unit)
