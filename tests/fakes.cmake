# Test doubles of the platform layer (tests/fakes/), one library for every
# suite that needs them.
file(GLOB KAVRA_TEST_FAKES_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fakes/*.cpp)
add_library(kavra_test_fakes STATIC ${KAVRA_TEST_FAKES_SOURCES})
target_include_directories(kavra_test_fakes PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(kavra_test_fakes PUBLIC kavra_foundation)
target_link_libraries(kavra_foundation_tests PRIVATE kavra_test_fakes)
