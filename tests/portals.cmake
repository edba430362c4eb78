# The desktop portals' backends against our fake portal on a private bus.
kavra_add_test_suite(kavra_portal_tests
  FOLDERS Platform/Linux/Portals
  LIBS kavra_platform_portals kavra_app Qt6::DBus)
kavra_collect_sources(_fake_portal_sources BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES Platform/Linux/Portals/helpers/FakePortal.cpp)
add_executable(kavra_fake_portal ${_fake_portal_sources})
target_link_libraries(kavra_fake_portal PRIVATE Qt6::DBus)
add_dependencies(kavra_portal_tests kavra_fake_portal)
kavra_define_paths(kavra_portal_tests KAVRA_FAKE_PORTAL="$<TARGET_FILE:kavra_fake_portal>")
