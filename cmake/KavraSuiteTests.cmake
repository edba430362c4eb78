# Included by CTest (a test directory's TEST_INCLUDE_FILES): registers one
# test per GoogleTest suite of EXECUTABLE, each running that suite's tests in
# one process. Starting a test process (Qt, the sanitizers' runtime and their
# leak check at exit) costs about half a CPU-second, which per test case was a
# third of the whole run. The suite list is written beside the executable
# after its link (below), or here when the executable is newer. (CTest's
# add_test takes the name, then the command.)
#   EXECUTABLE  LABELS  ENVIRONMENT  WORKING_DIRECTORY  CACHE_FILE  RESOURCE_LOCK
# RESOURCE_LOCK names what no two of the executable's suites, nor any other
# test holding it, may use at once (a compositor).

# The suites that take longest, with their seconds in a sanitized run. CTest
# starts the costliest tests first, but learns the costs only from a run
# before; in a fresh build these would otherwise start among the last and
# keep the run going alone for minutes on a machine of few cores.
set(KAVRA_LONG_SUITES EndToEndCaptureTest=140 AppModelTest=130 EndToEndQuitDuringImportTest=110
    ClipStoreCrashTest=45)
# The longer suites that run a compositor, one at a time (the resource lock
# `compositor`, tests/desktop.cmake): started early, so that the chain of
# them ends among the other tests rather than after them.
list(APPEND KAVRA_LONG_SUITES WaylandPasteboardTest=95 EndToEndGnomeTest=40 EndToEndKdeTest=35
     EndToEndWaylandBindingTest=20 EndToEndWaylandTest=20 EndToEndPortalHotKeyTest=20)

# Suites that measure what a compositor does for each copy run with the
# machine to themselves: beside the other compositors and sanitized tests on
# two cores, mutter offered copies to X11 late or never.
set(KAVRA_SERIAL_SUITES EndToEndGnomeCopyPaceTest)

# Writes the suite names of EXECUTABLE to CACHE_FILE; sets RESULT_VAR to
# whether the listing worked.
function(kavra_list_suites executable working_directory cache_file result_var)
  execute_process(
    COMMAND "${executable}" --gtest_list_tests
    WORKING_DIRECTORY "${working_directory}"
    OUTPUT_VARIABLE _listing
    RESULT_VARIABLE _result
    TIMEOUT 60)
  if(NOT _result EQUAL 0)
    set(${result_var} FALSE PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "\n" ";" _lines "${_listing}")
  set(_suites "")
  foreach(_line IN LISTS _lines)
    # Suite lines start in column one and end with a dot, before an
    # optional "# TypeParam = …" comment; test lines are indented.
    if(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      list(APPEND _suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  file(WRITE "${cache_file}" "${_suites}")
  set(${result_var} TRUE PARENT_SCOPE)
endfunction()

# Run as a script after each link (cmake -P with EXECUTABLE, WORKING_DIRECTORY
# and CACHE_FILE): the listing is made while the build runs in parallel,
# rather than one executable after another when CTest starts. One that fails
# is listed again there and registered as a failing test.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED CACHE_FILE)
  kavra_list_suites("${EXECUTABLE}" "${WORKING_DIRECTORY}" "${CACHE_FILE}" _listed)
  if(NOT _listed)
    file(REMOVE "${CACHE_FILE}")
  endif()
  return()
endif()

function(kavra_register_suite_tests)
  cmake_parse_arguments(ARG "" "EXECUTABLE;WORKING_DIRECTORY;CACHE_FILE;RESOURCE_LOCK" "LABELS;ENVIRONMENT" ${ARGN})
  if(NOT EXISTS "${ARG_EXECUTABLE}")
    add_test("${ARG_EXECUTABLE}_NOT_BUILT" "${ARG_EXECUTABLE}")
    return()
  endif()
  if(NOT EXISTS "${ARG_CACHE_FILE}" OR "${ARG_EXECUTABLE}" IS_NEWER_THAN "${ARG_CACHE_FILE}")
    kavra_list_suites("${ARG_EXECUTABLE}" "${ARG_WORKING_DIRECTORY}" "${ARG_CACHE_FILE}" _listed)
    if(NOT _listed)
      # Registered as a failing test, so a broken executable fails the run.
      add_test("${ARG_EXECUTABLE}_LIST_FAILED" "${ARG_EXECUTABLE}" --gtest_list_tests)
      return()
    endif()
  endif()
  file(READ "${ARG_CACHE_FILE}" _suites)
  foreach(_suite IN LISTS _suites)
    # Brief output: only failures are printed, so a failing suite reads like
    # a failing test.
    add_test("${_suite}" "${ARG_EXECUTABLE}" "--gtest_filter=${_suite}.*" --gtest_brief=1)
    set_tests_properties("${_suite}" PROPERTIES
      WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
      LABELS "${ARG_LABELS}"
      ENVIRONMENT "${ARG_ENVIRONMENT}")
    if(ARG_RESOURCE_LOCK)
      set_tests_properties("${_suite}" PROPERTIES RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
    endif()
    # (No IN_LIST: CTest reads this file without the policies it needs.)
    list(FIND KAVRA_SERIAL_SUITES "${_suite}" _serial)
    if(NOT _serial EQUAL -1)
      set_tests_properties("${_suite}" PROPERTIES RUN_SERIAL TRUE)
    endif()
    foreach(_long IN LISTS KAVRA_LONG_SUITES)
      if(_long MATCHES "^${_suite}=([0-9]+)$")
        set_tests_properties("${_suite}" PROPERTIES COST ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endforeach()
endfunction()
