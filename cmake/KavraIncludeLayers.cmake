# Fails when a source under src/ includes a layer above its own (ARCHITECTURE.md
# draws the layers). Run as a script:
#   cmake -DSOURCE_DIR=<src> -DEXCEPTIONS=<list file> -P KavraIncludeLayers.cmake
#
# Layers, lowest first: Platform, Models, Services, ViewModels, Views,
# Application. A file may include its own layer and those below it. The
# backends in Platform/Linux/ are for the platform layer itself (an
# interface's default factory) and for Application/, which builds the
# desktop services and hands them down; every other layer sees the
# interfaces only. Every include is read, quoted or in angle brackets: a
# path starting with ./ or ../, or a quoted one found beside the including
# file, is taken from that file's folder (as the compiler looks first), any
# other from src/. Includes resolving outside these folders are not checked.
#
# Each line of the exceptions file is "<file under src/> <included path>
# <reason>"; lines starting with # and blank lines are skipped. An exception
# that matches no include line fails too, so the list only ever shrinks.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT EXCEPTIONS)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<src> -DEXCEPTIONS=<file> -P KavraIncludeLayers.cmake")
endif()

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(_layers Platform Models Services ViewModels Views Application)

# Sets `out` to the layer's rank (0 lowest), or -1 outside the layers.
function(_kavra_layer_rank path out)
  string(REGEX MATCH "^[^/]+" _top "${path}")
  list(FIND _layers "${_top}" _rank)
  set(${out} ${_rank} PARENT_SCOPE)
endfunction()

set(_allowed "")
file(STRINGS "${EXCEPTIONS}" _exception_lines)
foreach(_line IN LISTS _exception_lines)
  if(_line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT _line MATCHES "^([^ \t]+)[ \t]+([^ \t]+)[ \t]+[^ \t]")
    message(FATAL_ERROR "${EXCEPTIONS}: needs a file, an included path and a reason: ${_line}")
  endif()
  list(APPEND _allowed "${CMAKE_MATCH_1}>${CMAKE_MATCH_2}")
endforeach()

set(_used "")
set(_violations "")
file(GLOB_RECURSE _sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT _sources)
foreach(_source IN LISTS _sources)
  _kavra_layer_rank("${_source}" _own)
  if(_own LESS 0)
    continue()
  endif()
  get_filename_component(_folder "${_source}" DIRECTORY)
  file(STRINGS "${SOURCE_DIR}/${_source}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(_include IN LISTS _includes)
    if(NOT _include MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(_form "${CMAKE_MATCH_1}")
    set(_written "${CMAKE_MATCH_2}")
    if(_written MATCHES "^\\.\\.?/" OR (_form STREQUAL "\"" AND EXISTS "${SOURCE_DIR}/${_folder}/${_written}"))
      cmake_path(SET _target NORMALIZE "${_folder}/${_written}")
    else()
      cmake_path(SET _target NORMALIZE "${_written}")
    endif()
    _kavra_layer_rank("${_target}" _rank)
    if(_rank LESS 0)
      continue()
    endif()
    set(_why "")
    if(_rank GREATER _own)
      list(GET _layers ${_own} _own_name)
      list(GET _layers ${_rank} _target_name)
      set(_why "${_own_name} includes ${_target_name}")
    elseif(_target MATCHES "^Platform/Linux/" AND NOT _source MATCHES "^(Platform|Application)/")
      set(_why "a Linux backend outside Platform/ and Application/")
    endif()
    if(_why STREQUAL "")
      continue()
    endif()
    if("${_source}>${_target}" IN_LIST _allowed)
      list(APPEND _used "${_source}>${_target}")
    else()
      set(_as "")
      if(NOT _written STREQUAL _target)
        set(_close "\"")
        if(_form STREQUAL "<")
          set(_close ">")
        endif()
        set(_as " (written ${_form}${_written}${_close})")
      endif()
      list(APPEND _violations "src/${_source} includes \"${_target}\"${_as}: ${_why}")
    endif()
  endforeach()
endforeach()

foreach(_entry IN LISTS _allowed)
  if(NOT _entry IN_LIST _used)
    string(REPLACE ">" " " _entry "${_entry}")
    list(APPEND _violations "${EXCEPTIONS}: no longer needed, remove it: ${_entry}")
  endif()
endforeach()

if(_violations)
  list(LENGTH _violations _count)
  foreach(_violation IN LISTS _violations)
    message("${_violation}")
  endforeach()
  message(FATAL_ERROR "${_count} include(s) against the layers or stale exception(s) (ARCHITECTURE.md)")
endif()
list(LENGTH _sources _count)
list(LENGTH _used _excepted)
message("Include layers: ${_count} files checked, ${_excepted} listed exception(s)")
