# Shared build settings and helpers.

# ccache unless the build names a launcher of its own.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  if(NOT CMAKE_C_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  endif()
  if(NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  endif()
endif()

add_compile_options(-Wall -Wextra)
# __FILE__ (GoogleTest's and Qt's messages) relative to the checkout, so that a
# clone in another folder compiles to the same text and hits the cache.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
# Resources without their files' modification times, which a fresh clone
# sets anew (the same reason).
set(KAVRA_RCC_OPTIONS --format-version 1)
# In a unity batch every source is an included file, and GCC then takes a test
# fixture in a source's anonymous namespace for one declared in a header.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

# lld links the large test executables three times faster than bfd; that is
# the critical path of a rebuild after a header change.
find_program(KAVRA_LLD ld.lld)
if(KAVRA_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(KAVRA_SANITIZE)
  string(REPLACE "," ";" _kavra_sanitizers "${KAVRA_SANITIZE}")
  foreach(_s IN LISTS _kavra_sanitizers)
    add_compile_options(-fsanitize=${_s})
    add_link_options(-fsanitize=${_s})
  endforeach()
  add_compile_options(-fno-omit-frame-pointer -fno-sanitize-recover=undefined)
endif()

if(KAVRA_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KAVRA_BUILD_FUZZERS needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# kavra_collect_sources(<var> BASE <dir> [FOLDERS <folder>...] [FILES <file>...])
# The .cpp files directly inside each folder (not its subfolders) plus the
# listed files, all relative to BASE. Every file is recorded as claimed under
# BASE so that kavra_check_unclaimed_sources can find the ones no target builds.
# A folder skips files an earlier target listed by name (so a support file can
# sit beside the tests that use it); a file listed twice fails configuration.
# A folder that does not exist yet gives nothing.
function(kavra_collect_sources var)
  cmake_parse_arguments(ARG "" "BASE" "FOLDERS;FILES" ${ARGN})
  get_property(_claimed GLOBAL PROPERTY KAVRA_CLAIMED_SOURCES)
  set(_sources "")
  foreach(_file IN LISTS ARG_FILES)
    set(_source ${ARG_BASE}/${_file})
    if(NOT EXISTS ${_source})
      message(FATAL_ERROR "Listed source ${_source} does not exist")
    endif()
    if(_source IN_LIST _claimed)
      message(FATAL_ERROR "${_source} is built into two targets; list it in one only")
    endif()
    list(APPEND _sources ${_source})
  endforeach()
  foreach(_folder IN LISTS ARG_FOLDERS)
    file(GLOB _found CONFIGURE_DEPENDS ${ARG_BASE}/${_folder}/*.cpp)
    list(SORT _found)
    foreach(_source IN LISTS _found)
      if(NOT _source IN_LIST _claimed)
        list(APPEND _sources ${_source})
      endif()
    endforeach()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KAVRA_CLAIMED_SOURCES ${_sources})
  set(${var} ${_sources} PARENT_SCOPE)
endfunction()

# kavra_check_unclaimed_sources(<dir> [EXCLUDE <subfolder>...])
# Fails configuration, naming each file, when a .cpp under dir belongs to no
# target made with kavra_collect_sources.
function(kavra_check_unclaimed_sources dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _all CONFIGURE_DEPENDS ${dir}/*.cpp)
  get_property(_claimed GLOBAL PROPERTY KAVRA_CLAIMED_SOURCES)
  set(_orphans "")
  foreach(_source IN LISTS _all)
    set(_excluded FALSE)
    foreach(_sub IN LISTS ARG_EXCLUDE)
      if(_source MATCHES "^${dir}/${_sub}/")
        set(_excluded TRUE)
      endif()
    endforeach()
    if(NOT _excluded AND NOT _source IN_LIST _claimed)
      list(APPEND _orphans ${_source})
    endif()
  endforeach()
  if(_orphans)
    list(JOIN _orphans "\n  " _text)
    message(FATAL_ERROR "Sources that no target builds (add their folder or file to a target in "
                        "${dir}/CMakeLists.txt):\n  ${_text}")
  endif()
endfunction()

# kavra_add_library(<name> [FOLDERS ...] [FILES ...] LIBS ...)
# One static library with src/ on its include path, built from whole folders
# of src/ and single files of folders split between libraries. With no
# sources yet it is an INTERFACE target, so that dependants still link.
function(kavra_add_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;FILES;LIBS" ${ARGN})
  kavra_collect_sources(_sources BASE ${PROJECT_SOURCE_DIR}/src FOLDERS ${ARG_FOLDERS} FILES ${ARG_FILES})
  if(NOT _sources)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# kavra_define_paths(<target> NAME="value"...)
# Each definition goes only to the target's sources that name it. The values
# are paths of this checkout or build: on every source they would make each
# compile of a fresh clone miss the compiler cache.
function(kavra_define_paths target)
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  foreach(_source IN LISTS _sources)
    if(NOT IS_ABSOLUTE "${_source}")
      set(_source "${_dir}/${_source}")
    endif()
    if(NOT _source MATCHES "\\.(cpp|h)$" OR NOT EXISTS "${_source}")
      continue()
    endif()
    file(READ "${_source}" _text)
    foreach(_definition IN LISTS ARGN)
      string(REGEX REPLACE "=.*$" "" _name "${_definition}")
      string(FIND "${_text}" "${_name}" _at)
      if(_at GREATER -1)
        set_property(SOURCE "${_source}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS "${_definition}")
      endif()
    endforeach()
  endforeach()
endfunction()

# kavra_add_test_suite(<name> [FOLDERS ...] [FILES ...] LIBS ... [LABELS ...] [ENVIRONMENT ...])
# One GoogleTest executable built from folders and files of tests/ (claimed
# like library sources); every test suite becomes a CTest test named after it
# (every TEST with -DKAVRA_TEST_PER_CASE=ON). No sources, no suite.
function(kavra_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;FILES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  kavra_collect_sources(ARG_SOURCES BASE ${PROJECT_SOURCE_DIR}/tests FOLDERS ${ARG_FOLDERS} FILES ${ARG_FILES})
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kavra_test_support kavra_test_fakes GTest::gtest GTest::gmock)
  kavra_define_paths(${name}
    KAVRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KAVRA_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/QtPrinters.h)
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  set(_environment QT_QPA_PLATFORM=offscreen ${ARG_ENVIRONMENT})
  if(KAVRA_TEST_PER_CASE)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${_environment}")
    return()
  endif()
  # One CTest test per suite (cmake/KavraSuiteTests.cmake), listed after the link.
  kavra_list_suites_after_link(${name} "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.txt")
  set(_include "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
  file(GENERATE OUTPUT "${_include}" CONTENT
"include(\"${PROJECT_SOURCE_DIR}/cmake/KavraSuiteTests.cmake\")
kavra_register_suite_tests(
  EXECUTABLE \"$<TARGET_FILE:${name}>\"
  WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\"
  CACHE_FILE \"${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.txt\"
  LABELS \"${ARG_LABELS}\"
  ENVIRONMENT \"${_environment}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_include}")
endfunction()

# kavra_list_suites_after_link(<target> <cache file>): writes the target's
# GoogleTest suites where cmake/KavraSuiteTests.cmake reads them.
function(kavra_list_suites_after_link target cache_file)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DEXECUTABLE=$<TARGET_FILE:${target}> -DWORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}
            -DCACHE_FILE=${cache_file} -P ${PROJECT_SOURCE_DIR}/cmake/KavraSuiteTests.cmake
    VERBATIM)
endfunction()

# kavra_add_fuzzer(<name> SOURCES ... LIBS ...): only when KAVRA_BUILD_FUZZERS is on.
function(kavra_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT KAVRA_BUILD_FUZZERS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY KAVRA_FUZZERS ${name})
endfunction()

# Adds every direct subdirectory of the current source dir that has a CMakeLists.txt.
function(kavra_add_child_directories)
  file(GLOB _children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(_c IN LISTS _children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_c} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_c}/CMakeLists.txt)
      add_subdirectory(${_c})
    endif()
  endforeach()
endfunction()

# kavra_forbid_link(<target> <library>)
# Fails configuration when target links library, directly or through the
# libraries it links (e.g. Qt Widgets reaching the core or kavra_app).
function(kavra_forbid_link target library)
  set(_queue ${target})
  set(_seen "")
  while(_queue)
    list(POP_FRONT _queue _current)
    if(_current IN_LIST _seen OR NOT TARGET ${_current})
      continue()
    endif()
    list(APPEND _seen ${_current})
    get_target_property(_links ${_current} INTERFACE_LINK_LIBRARIES)
    if(NOT _links)
      continue()
    endif()
    foreach(_link IN LISTS _links)
      if(_link STREQUAL library)
        message(FATAL_ERROR "${target} must not link ${library} (reached through ${_current})")
      endif()
      list(APPEND _queue ${_link})
    endforeach()
  endwhile()
endfunction()
