# Refreshes the display-language catalogs from the sources with lupdate, or
# (CHECK=ON) refreshes scratch copies and fails when a text of the code has no
# finished translation in one of them.
#   cmake -DLUPDATE=<lupdate> -DSOURCE_DIR=<src> -DTS_DIR=<translations>
#         -DSCRATCH_DIR=<dir> [-DCHECK=ON] -P KavraLupdate.cmake
#
# Texts are looked up by localized("English", ...) in the single context
# "Kavra", which lupdate cannot see: it reads only string literals and takes
# the context from the calling class. So lupdate reads a scratch copy of the
# sources where each localized() call on a literal (plain or QStringLiteral)
# reads QT_TRANSLATE_NOOP("Kavra", ...) instead (QT_TRANSLATE_N_NOOP for a
# localizedCount() call: a plural message); line numbers stay the same.
# A text looked up later from a variable is marked where it is written with
# QT_TRANSLATE_NOOP("Kavra", "...") in the real source.

foreach(var LUPDATE SOURCE_DIR TS_DIR SCRATCH_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "KavraLupdate.cmake needs -D${var}=...")
  endif()
endforeach()

set(_space "[ \t\r\n]*")
set(_literal [=[("([^"\]|\\.)*")]=])
file(REMOVE_RECURSE ${SCRATCH_DIR})
file(GLOB_RECURSE _sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
foreach(_rel IN LISTS _sources)
  file(READ ${SOURCE_DIR}/${_rel} _text)
  string(REGEX REPLACE "localized\\(${_space}QStringLiteral\\(${_space}${_literal}${_space}\\)"
         [=[(QT_TRANSLATE_NOOP("Kavra", \1)]=] _text "${_text}")
  string(REGEX REPLACE "localized\\(${_space}${_literal}" [=[(QT_TRANSLATE_NOOP("Kavra", \1)]=] _text "${_text}")
  # A text about a count is a plural message.
  string(REGEX REPLACE "localizedCount\\(${_space}QStringLiteral\\(${_space}${_literal}${_space}\\)"
         [=[(QT_TRANSLATE_N_NOOP("Kavra", \1)]=] _text "${_text}")
  file(WRITE ${SCRATCH_DIR}/src/${_rel} "${_text}")
endforeach()

file(GLOB _catalogs ${TS_DIR}/kavra_*.ts)
if(NOT _catalogs)
  message(FATAL_ERROR "No catalogs in ${TS_DIR}")
endif()
if(CHECK)
  file(COPY ${_catalogs} DESTINATION ${SCRATCH_DIR}/ts)
  file(GLOB _catalogs ${SCRATCH_DIR}/ts/kavra_*.ts)
endif()

execute_process(
  COMMAND ${LUPDATE} -silent -locations none -extensions cpp,h ${SCRATCH_DIR}/src -ts ${_catalogs}
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${_result})")
endif()

set(_unfinished "<source>([^<]*)</source>([ \t\r\n]*<[a-z]*comment>[^<]*</[a-z]*comment>)*([ \t\r\n]*)<translation type=\"unfinished\"")
set(_missing "")
foreach(_catalog IN LISTS _catalogs)
  file(READ ${_catalog} _text)
  get_filename_component(_name ${_catalog} NAME_WE)
  if(NOT CHECK AND _name STREQUAL "kavra_en")
    # The English catalog gives every text as written.
    string(REGEX REPLACE "<source>([^<]*)</source>(([ \t\r\n]*<[a-z]*comment>[^<]*</[a-z]*comment>)*[ \t\r\n]*)<translation type=\"unfinished\"></translation>"
           [=[<source>\1</source>\2<translation>\1</translation>]=] _text "${_text}")
    file(WRITE ${_catalog} "${_text}")
  endif()
  string(REGEX MATCHALL "${_unfinished}" _found "${_text}")
  foreach(_entry IN LISTS _found)
    string(REGEX REPLACE "${_unfinished}" [=[\1]=] _source "${_entry}")
    list(APPEND _missing "${_name}.ts: \"${_source}\"")
  endforeach()
endforeach()

if(_missing)
  list(JOIN _missing "\n  " _list)
  if(CHECK)
    message(FATAL_ERROR "Texts of the code without a finished translation (run the kavra_lupdate "
                        "target, then translate them in translations/):\n  ${_list}")
  endif()
  message(WARNING "Texts still to translate:\n  ${_list}")
endif()
