# The desktop portals' backends against our fake portal on a private bus.
kavra_collect_sources(_fake_portal_sources BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES Platform/Linux/Portals/helpers/FakePortal.cpp)
add_executable(kavra_fake_portal ${_fake_portal_sources})
target_link_libraries(kavra_fake_portal PRIVATE Qt6::DBus)
# The private bus with the fake portal on it, shared with the end-to-end
# desktop test and the command-line bench.
kavra_collect_sources(_portal_bus_sources BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES Platform/Linux/Portals/PortalBus.cpp)
add_library(kavra_portal_bus STATIC ${_portal_bus_sources})
target_include_directories(kavra_portal_bus PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kavra_portal_bus PUBLIC Qt6::DBus)
add_dependencies(kavra_portal_bus kavra_fake_portal)
kavra_define_paths(kavra_portal_bus KAVRA_FAKE_PORTAL="$<TARGET_FILE:kavra_fake_portal>")
kavra_add_test_suite(kavra_portal_tests
  FOLDERS Platform/Linux/Portals
  LIBS kavra_platform_portals kavra_app kavra_portal_bus Qt6::DBus)
