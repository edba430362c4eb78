# kavra_wayland_protocols(<target> <xml file>...)
# Generates each protocol's client header and code with wayland-scanner at
# build time, into the build folder (never the source tree, so the source
# checks see no generated file), and builds them into the target. The
# target's sources include "<protocol file name>-client-protocol.h".
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET GLOBAL wayland-client)
pkg_get_variable(_kavra_wayland_scanner wayland-scanner wayland_scanner)
find_program(KAVRA_WAYLAND_SCANNER NAMES wayland-scanner HINTS "${_kavra_wayland_scanner}" REQUIRED)

function(kavra_wayland_protocols target)
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
  file(MAKE_DIRECTORY ${_dir})
  foreach(_xml IN LISTS ARGN)
    get_filename_component(_xml ${_xml} ABSOLUTE)
    get_filename_component(_name ${_xml} NAME_WE)
    set(_header ${_dir}/${_name}-client-protocol.h)
    set(_code ${_dir}/${_name}-protocol.c)
    add_custom_command(OUTPUT ${_header}
      COMMAND ${KAVRA_WAYLAND_SCANNER} client-header ${_xml} ${_header}
      DEPENDS ${_xml} VERBATIM)
    add_custom_command(OUTPUT ${_code}
      COMMAND ${KAVRA_WAYLAND_SCANNER} private-code ${_xml} ${_code}
      DEPENDS ${_xml} VERBATIM)
    # Generated C: outside the unity batches of the C++ sources.
    set_source_files_properties(${_code} ${_header} PROPERTIES GENERATED TRUE SKIP_UNITY_BUILD_INCLUSION ON)
    target_sources(${target} PRIVATE ${_code} ${_header})
  endforeach()
  target_include_directories(${target} PUBLIC ${_dir})
  target_link_libraries(${target} PUBLIC PkgConfig::WAYLAND_CLIENT)
endfunction()
