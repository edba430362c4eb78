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
# A native GTK 3 window with a text field (the KDE lane's other application).
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
kavra_collect_sources(_gtk_field_sources BASE ${CMAKE_CURRENT_SOURCE_DIR} FILES desktop/helpers/GtkTextField.cpp)
add_executable(kavra_gtk_text_field ${_gtk_field_sources})
target_link_libraries(kavra_gtk_text_field PRIVATE PkgConfig::GTK3)
list(APPEND KAVRA_DESKTOP_HELPERS kavra_gtk_text_field)
# A native GTK 3 window with a text entry (the other application on the
# GNOME lane: copies, and pastes into it).
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
add_executable(kavra_gtk_text_entry ${KAVRA_DESKTOP_DIR}/helpers/GtkTextEntry.c)
target_link_libraries(kavra_gtk_text_entry PRIVATE PkgConfig::GTK3)
list(APPEND KAVRA_DESKTOP_HELPERS kavra_gtk_text_entry)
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

# Desktop test programs: one per lane and kind rather than one per test file
# (36 programs parsed Qt's and GoogleTest's headers and linked the sanitized
# libraries once each; in fewer programs the files share unity batches). Each
# test still runs in a process of its own. A file's program follows from
# rules, so a new test file needs no entry here:
#   lane  a subfolder of desktop/ names it; otherwise the file's name (after
#         "EndToEnd"): Wayland* and Sway* wayland, Gnome* and Mutter* gnome,
#         Kde*, KWin* and Plasma* kde, anything else x11;
#   kind  EndToEnd* files e2e (one process per suite, no unity batches), the
#         hosting tests hosting, a file with test properties of its own a program of its
#         own (named after it, as before), anything else plain.
set(KAVRA_DESKTOP_OWN_PROGRAM_TESTS AppShellTest ClipboardInspectorTest PreviewWindowTest)
set(_desktop_folders desktop)
file(GLOB _desktop_entries LIST_DIRECTORIES true RELATIVE ${KAVRA_DESKTOP_DIR} ${KAVRA_DESKTOP_DIR}/*)
list(SORT _desktop_entries)
foreach(_entry IN LISTS _desktop_entries)
  if(IS_DIRECTORY ${KAVRA_DESKTOP_DIR}/${_entry} AND NOT _entry MATCHES "^(helpers|support)$")
    list(APPEND _desktop_folders desktop/${_entry})
  endif()
endforeach()
kavra_collect_sources(KAVRA_DESKTOP_TESTS BASE ${CMAKE_CURRENT_SOURCE_DIR} FOLDERS ${_desktop_folders})
set(_desktop_programs "")
foreach(source IN LISTS KAVRA_DESKTOP_TESTS)
  get_filename_component(_name ${source} NAME_WE)
  get_filename_component(_folder ${source} DIRECTORY)
  string(REGEX REPLACE "^EndToEnd" "" _bare "${_name}")
  if(NOT _folder STREQUAL KAVRA_DESKTOP_DIR)
    get_filename_component(_lane ${_folder} NAME)
    string(TOLOWER "${_lane}" _lane)
  elseif(_bare MATCHES "^(Wayland|Sway)")
    set(_lane wayland)
  elseif(_bare MATCHES "^(Gnome|GNOME|Mutter)")
    set(_lane gnome)
  elseif(_bare MATCHES "^(Kde|KDE|KWin|Kwin|Plasma)")
    set(_lane kde)
  else()
    set(_lane x11)
  endif()
  if(_name IN_LIST KAVRA_DESKTOP_OWN_PROGRAM_TESTS)
    string(TOLOWER "${_name}" _program)
  elseif(_name MATCHES "^EndToEnd")
    set(_program ${_lane}_e2e)
  elseif(_name IN_LIST KAVRA_DESKTOP_HOSTING_TESTS)
    set(_program ${_lane}_hosting)
  else()
    set(_program ${_lane})
  endif()
  if(NOT _program IN_LIST _desktop_programs)
    list(APPEND _desktop_programs ${_program})
    set(_desktop_sources_${_program} "")
    set(_desktop_names_${_program} "")
  endif()
  set(_desktop_lane_${_program} ${_lane})
  list(APPEND _desktop_sources_${_program} ${source})
  list(APPEND _desktop_names_${_program} ${_name})
endforeach()

# Every test of these lanes runs a compositor of its own (sway, mutter,
# KWin), whose work for a copy comes late beside another's on a machine of
# few cores: no two of them run at once, while the other tests go on beside.
set(KAVRA_COMPOSITOR_LANES wayland gnome kde)
foreach(_program IN LISTS _desktop_programs)
  set(_names ${_desktop_names_${_program}})
  set(_lock "")
  if(_desktop_lane_${_program} IN_LIST KAVRA_COMPOSITOR_LANES)
    set(_lock RESOURCE_LOCK compositor)
  endif()
  set(_target kavra_desktop_${_program})
  add_executable(${_target} ${_desktop_sources_${_program}})
  target_include_directories(${_target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests ${KAVRA_DESKTOP_DIR})
  target_link_libraries(${_target} PRIVATE kavra_platform_x11 kavra_desktop_main kavra_desktop_test_support GTest::gtest)
  add_dependencies(${_target} ${KAVRA_DESKTOP_HELPERS} kavra)
  # A program's files share one kind, so what one of them needs goes to the
  # whole program.
  set(_environment "")
  set(_hosting FALSE)
  set(_app FALSE)
  foreach(_name IN LISTS _names)
    if(_name IN_LIST KAVRA_DESKTOP_HOSTING_TESTS)
      set(_hosting TRUE)
    endif()
    if(_name IN_LIST KAVRA_DESKTOP_APP_TESTS)
      set(_app TRUE)
    endif()
  endforeach()
  if(_hosting)
    target_link_libraries(${_target} PRIVATE kavra_ui)
    set(_environment "LSAN_OPTIONS=suppressions=${KAVRA_DESKTOP_DIR}/lsan-qtdbus.supp")
    if("PreviewWindowTest" IN_LIST _names)
      set(_environment "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_BINARY_DIR}/lsan-preview-window.supp")
    endif()
  endif()
  # The application's path; the sidebar's and the preview window's tests
  # write their screenshots into the source tree.
  kavra_define_paths(${_target} ${KAVRA_DESKTOP_PATHS})
  if(_app)
    target_link_libraries(${_target} PRIVATE kavra_app)
  endif()
  # The fake GlobalShortcuts portal on a private bus (tests/portals.cmake).
  if("EndToEndPortalHotKeyTest" IN_LIST _names)
    target_link_libraries(${_target} PRIVATE kavra_portal_bus)
  endif()
  # The end-to-end suites share one start of the application across a
  # suite's cases, the Wayland suites one headless sway (SwaySuite.h): one
  # process per suite. The end-to-end files each define the main window's
  # title and a few helpers of the same names, so they are compiled one by one.
  if(_program MATCHES "_e2e$")
    set_target_properties(${_target} PROPERTIES UNITY_BUILD OFF)
  endif()
  if(_program MATCHES "_e2e$" OR _program STREQUAL "wayland")
    kavra_list_suites_after_link(${_target} "${CMAKE_CURRENT_BINARY_DIR}/${_target}_suites.txt")
    set(_include "${CMAKE_CURRENT_BINARY_DIR}/${_target}_suites_include.cmake")
    file(GENERATE OUTPUT "${_include}" CONTENT
"include(\"${PROJECT_SOURCE_DIR}/cmake/KavraSuiteTests.cmake\")
kavra_register_suite_tests(
  EXECUTABLE \"$<TARGET_FILE:${_target}>\"
  WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\"
  CACHE_FILE \"${CMAKE_CURRENT_BINARY_DIR}/${_target}_suites.txt\"
  LABELS desktop ${_lock})
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_include}")
    continue()
  endif()
  # The properties go as one list: an empty ENVIRONMENT value would vanish
  # from it and take the next keyword as its value.
  set(_properties LABELS desktop TIMEOUT 300 ${_lock})
  if(_environment)
    list(APPEND _properties ENVIRONMENT "${_environment}")
  endif()
  # The shell tests check which window the window manager puts in front after
  # the application's own start and a tray menu; beside a dozen other
  # sanitized desktop processes that came late or not at all (the settings
  # window). They run alone.
  if("AppShellTest" IN_LIST _names)
    list(APPEND _properties RUN_SERIAL TRUE)
  endif()
  # Its memory bound counts the quarantine it sets for itself, which a
  # quarantine in the run's ASAN_OPTIONS would override.
  if("ClipboardInspectorTest" IN_LIST _names)
    list(APPEND _properties ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::quarantine_size_mb=8")
  endif()
  # The trust test's second suite needs a server without XTEST: a process of
  # its own.
  set(_filter "")
  if("OnboardingTrustTest" IN_LIST _names)
    add_test(NAME OnboardingTrustWithoutXTestTest
      COMMAND ${_target} --gtest_filter=OnboardingTrustWithoutXTestTest.*)
    set_tests_properties(OnboardingTrustWithoutXTestTest PROPERTIES LABELS desktop TIMEOUT 300
      ENVIRONMENT "${_environment};KAVRA_DESKTOP_XVFB_ARGUMENTS=-extension XTEST")
    set(_filter TEST_FILTER "-OnboardingTrustWithoutXTestTest.*")
  endif()
  gtest_discover_tests(${_target}
    DISCOVERY_MODE POST_BUILD
    DISCOVERY_TIMEOUT 60
    ${_filter}
    PROPERTIES ${_properties})
endforeach()
