# Tests against a real X server: every test process starts its own Xvfb and
# openbox (tests/desktop/support), so `ctest -j` runs them side by side with
# no display of the machine's. Label: desktop.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
set(KAVRA_DESKTOP_DIR ${CMAKE_CURRENT_SOURCE_DIR}/desktop)

# Client programs the tests drive.
add_executable(kavra_clipboard_owner ${KAVRA_DESKTOP_DIR}/helpers/ClipboardOwner.cpp)
target_link_libraries(kavra_clipboard_owner PRIVATE PkgConfig::XCB)
set(KAVRA_DESKTOP_HELPERS kavra_clipboard_owner)
foreach(helper IN ITEMS TestWindow TextFieldWindow)
  if(EXISTS ${KAVRA_DESKTOP_DIR}/helpers/${helper}.cpp)
    string(TOLOWER "${helper}" _lower)
    set(_target kavra_${_lower})
    add_executable(${_target} ${KAVRA_DESKTOP_DIR}/helpers/${helper}.cpp)
    target_link_libraries(${_target} PRIVATE PkgConfig::XCB Qt6::Widgets)
    list(APPEND KAVRA_DESKTOP_HELPERS ${_target})
  endif()
endforeach()

file(GLOB KAVRA_DESKTOP_SUPPORT CONFIGURE_DEPENDS ${KAVRA_DESKTOP_DIR}/support/*.cpp)
list(FILTER KAVRA_DESKTOP_SUPPORT EXCLUDE REGEX "DesktopMain\\.cpp$")
add_library(kavra_desktop_test_support STATIC ${KAVRA_DESKTOP_SUPPORT})
target_include_directories(kavra_desktop_test_support PUBLIC ${KAVRA_DESKTOP_DIR}/support)
target_link_libraries(kavra_desktop_test_support PUBLIC Qt6::Gui PkgConfig::XCB GTest::gtest)
target_compile_definitions(kavra_desktop_test_support PUBLIC
  KAVRA_DESKTOP_HELPERS_DIR="${CMAKE_CURRENT_BINARY_DIR}")

# One executable per test file; each test runs in a process of its own.
file(GLOB KAVRA_DESKTOP_TESTS CONFIGURE_DEPENDS ${KAVRA_DESKTOP_DIR}/*Test.cpp)
foreach(source IN LISTS KAVRA_DESKTOP_TESTS)
  get_filename_component(_name ${source} NAME_WE)
  string(TOLOWER "${_name}" _lower)
  set(_target kavra_desktop_${_lower})
  add_executable(${_target} ${source} ${KAVRA_DESKTOP_DIR}/support/DesktopMain.cpp)
  target_include_directories(${_target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${_target} PRIVATE kavra_platform_x11 kavra_desktop_test_support GTest::gtest)
  add_dependencies(${_target} ${KAVRA_DESKTOP_HELPERS})
  gtest_discover_tests(${_target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS desktop TIMEOUT 120)
endforeach()
