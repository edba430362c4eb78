# Tests against a real X server: every test process starts its own Xvfb and
# openbox (tests/desktop/support), so `ctest -j` runs them side by side with
# no display of the machine's. Label: desktop.
find_package(Qt6 REQUIRED COMPONENTS Widgets DBus)
set(KAVRA_DESKTOP_DIR ${CMAKE_CURRENT_SOURCE_DIR}/desktop)

# Client programs the tests drive.
kavra_collect_sources(_owner_sources BASE ${CMAKE_CURRENT_SOURCE_DIR} FILES desktop/helpers/ClipboardOwner.cpp)
add_executable(kavra_clipboard_owner ${_owner_sources})
target_link_libraries(kavra_clipboard_owner PRIVATE PkgConfig::XCB)
set(KAVRA_DESKTOP_HELPERS kavra_clipboard_owner)
# The Wayland clipboard's owner (data control), well-behaved or hostile.
kavra_collect_sources(_wl_owner_sources BASE ${CMAKE_CURRENT_SOURCE_DIR} FILES desktop/helpers/WaylandClipboardOwner.cpp)
add_executable(kavra_wayland_clipboard_owner ${_wl_owner_sources})
target_link_libraries(kavra_wayland_clipboard_owner PRIVATE kavra_platform_wayland)
list(APPEND KAVRA_DESKTOP_HELPERS kavra_wayland_clipboard_owner)
# A native Wayland window that pastes at Ctrl+V, for paste at the cursor.
pkg_get_variable(_wayland_protocols_dir wayland-protocols pkgdatadir)
kavra_collect_sources(_wl_field_sources BASE ${CMAKE_CURRENT_SOURCE_DIR} FILES desktop/helpers/WaylandTextField.cpp)
add_executable(kavra_wayland_text_field ${_wl_field_sources})
kavra_wayland_protocols(kavra_wayland_text_field ${_wayland_protocols_dir}/stable/xdg-shell/xdg-shell.xml)
target_link_libraries(kavra_wayland_text_field PRIVATE PkgConfig::XKB)
list(APPEND KAVRA_DESKTOP_HELPERS kavra_wayland_text_field)
foreach(helper IN ITEMS TestWindow TextFieldWindow Screenshot DropTarget)
  if(EXISTS ${KAVRA_DESKTOP_DIR}/helpers/${helper}.cpp)
    string(TOLOWER "${helper}" _lower)
    set(_target kavra_${_lower})
    kavra_collect_sources(_helper_sources BASE ${CMAKE_CURRENT_SOURCE_DIR} FILES desktop/helpers/${helper}.cpp)
    add_executable(${_target} ${_helper_sources})
    target_link_libraries(${_target} PRIVATE PkgConfig::XCB Qt6::Widgets)
    list(APPEND KAVRA_DESKTOP_HELPERS ${_target})
  endif()
endforeach()

# The shared main, linked into every desktop test.
kavra_collect_sources(KAVRA_DESKTOP_MAIN BASE ${CMAKE_CURRENT_SOURCE_DIR} FILES desktop/support/DesktopMain.cpp)
add_library(kavra_desktop_main STATIC ${KAVRA_DESKTOP_MAIN})
target_link_libraries(kavra_desktop_main PUBLIC kavra_desktop_test_support Qt6::Widgets)
target_include_directories(kavra_desktop_main PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
kavra_collect_sources(KAVRA_DESKTOP_SUPPORT BASE ${CMAKE_CURRENT_SOURCE_DIR} FOLDERS desktop/support)
add_library(kavra_desktop_test_support STATIC ${KAVRA_DESKTOP_SUPPORT})
# Built file by file: a bench links it for a part that does not need the
# desktop main, and a merged unit would drag the rest in.
set_target_properties(kavra_desktop_test_support PROPERTIES UNITY_BUILD OFF)
target_include_directories(kavra_desktop_test_support PUBLIC ${KAVRA_DESKTOP_DIR}/support PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kavra_desktop_test_support PUBLIC kavra_foundation Qt6::Gui Qt6::DBus PkgConfig::XCB GTest::gtest
                      SQLite::SQLite3)
set(KAVRA_DESKTOP_PATHS
  KAVRA_DESKTOP_HELPERS_DIR="${CMAKE_CURRENT_BINARY_DIR}"
  KAVRA_APP_PATH="$<TARGET_FILE:kavra>"
  KAVRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
kavra_define_paths(kavra_desktop_test_support ${KAVRA_DESKTOP_PATHS})

# Tests that host the application's own model and windows in their process:
# the sidebar's (the model and the sidebar's windows), the drag test (the
# history list), the walkthrough's hot-key and accessibility pages, the
# Keyboard section's recording, the paste queue's panel, the preview's copy,
# the migration window, the capture rules, the floating preview window and
# the windows of their own over the main window (their paint on the screen).
set(KAVRA_DESKTOP_HOSTING_TESTS HistoryDragTest SidebarTest SidebarPasteTest OnboardingHotkeyTest OnboardingTrustTest
    ShortcutRecordingTest PasteQueueTest PreviewCopyTest MigrationWindowTest CaptureRuleTest PreviewWindowTest
    WindowPaintTest)
# The preview window's video player also loads Qt Multimedia's GStreamer
# backend: its suppressions join the D-Bus one.
file(READ ${KAVRA_DESKTOP_DIR}/lsan-qtdbus.supp _qtdbus_suppressions)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/lsan-multimedia.supp _multimedia_suppressions)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/lsan-preview-window.supp "${_qtdbus_suppressions}${_multimedia_suppressions}")
# Tests on the application's services without its windows: the scanner's
# (the workspace against the application scanner) and the inspector's
# (snapshots over the real clipboard); the inspector's end-to-end suite takes
# its size text from there.
set(KAVRA_DESKTOP_APP_TESTS AppSuggestionTest ClipboardInspectorTest EndToEndInspectorTest)

# One executable per test file; each test runs in a process of its own.
kavra_collect_sources(KAVRA_DESKTOP_TESTS BASE ${CMAKE_CURRENT_SOURCE_DIR} FOLDERS desktop)
foreach(source IN LISTS KAVRA_DESKTOP_TESTS)
  get_filename_component(_name ${source} NAME_WE)
  string(TOLOWER "${_name}" _lower)
  set(_target kavra_desktop_${_lower})
  add_executable(${_target} ${source})
  target_include_directories(${_target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${_target} PRIVATE kavra_platform_x11 kavra_desktop_main kavra_desktop_test_support GTest::gtest)
  add_dependencies(${_target} ${KAVRA_DESKTOP_HELPERS} kavra)
  set(_environment "")
  if(_name IN_LIST KAVRA_DESKTOP_HOSTING_TESTS)
    target_link_libraries(${_target} PRIVATE kavra_ui)
    set(_environment "LSAN_OPTIONS=suppressions=${KAVRA_DESKTOP_DIR}/lsan-qtdbus.supp")
    if(_name STREQUAL "PreviewWindowTest")
      set(_environment "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_BINARY_DIR}/lsan-preview-window.supp")
    endif()
  endif()
  # The application's path; the sidebar's and the preview window's tests
  # write their screenshots into the source tree.
  kavra_define_paths(${_target} ${KAVRA_DESKTOP_PATHS})
  if(_name IN_LIST KAVRA_DESKTOP_APP_TESTS)
    target_link_libraries(${_target} PRIVATE kavra_app)
  endif()
  # The fake GlobalShortcuts portal on a private bus (tests/portals.cmake).
  if(_name STREQUAL "EndToEndPortalHotKeyTest")
    target_link_libraries(${_target} PRIVATE kavra_portal_bus)
  endif()
  # The end-to-end suites share one start of the application across a
  # suite's cases, the Wayland suites one headless sway (SwaySuite.h): one
  # process per suite.
  if(_name MATCHES "^EndToEnd" OR _name MATCHES "^Wayland")
    kavra_list_suites_after_link(${_target} "${CMAKE_CURRENT_BINARY_DIR}/${_target}_suites.txt")
    set(_include "${CMAKE_CURRENT_BINARY_DIR}/${_target}_suites_include.cmake")
    file(GENERATE OUTPUT "${_include}" CONTENT
"include(\"${PROJECT_SOURCE_DIR}/cmake/KavraSuiteTests.cmake\")
kavra_register_suite_tests(
  EXECUTABLE \"$<TARGET_FILE:${_target}>\"
  WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\"
  CACHE_FILE \"${CMAKE_CURRENT_BINARY_DIR}/${_target}_suites.txt\"
  LABELS desktop)
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_include}")
    continue()
  endif()
  # The trust test's second suite needs a server without XTEST: a process of
  # its own.
  if(_name STREQUAL "OnboardingTrustTest")
    add_test(NAME OnboardingTrustWithoutXTestTest
      COMMAND ${_target} --gtest_filter=OnboardingTrustWithoutXTestTest.*)
    set_tests_properties(OnboardingTrustWithoutXTestTest PROPERTIES LABELS desktop TIMEOUT 300
      ENVIRONMENT "${_environment};KAVRA_DESKTOP_XVFB_ARGUMENTS=-extension XTEST")
    gtest_discover_tests(${_target}
      DISCOVERY_MODE POST_BUILD
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "-OnboardingTrustWithoutXTestTest.*"
      PROPERTIES LABELS desktop TIMEOUT 300 ENVIRONMENT "${_environment}")
    continue()
  endif()
  # The shell tests check which window the window manager puts in front after
  # the application's own start and a tray menu; beside a dozen other
  # sanitized desktop processes that came late or not at all (the settings
  # window). They run alone.
  # The properties go as one list: an empty ENVIRONMENT value would vanish
  # from it and take the next keyword as its value.
  set(_properties LABELS desktop TIMEOUT 300)
  if(_environment)
    list(APPEND _properties ENVIRONMENT "${_environment}")
  endif()
  if(_name STREQUAL "AppShellTest")
    list(APPEND _properties RUN_SERIAL TRUE)
  endif()
  # Its memory bound counts the quarantine it sets for itself, which a
  # quarantine in the run's ASAN_OPTIONS would override.
  if(_name STREQUAL "ClipboardInspectorTest")
    list(APPEND _properties ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::quarantine_size_mb=8")
  endif()
  gtest_discover_tests(${_target}
    DISCOVERY_MODE POST_BUILD
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${_properties})
endforeach()
