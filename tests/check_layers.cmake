# Fails on an include of a layer above the file's own (the build's include
# roots refuse it too, wherever a target compiles the file) and on what the
# roots cannot refuse: a relative or absolute include (it reaches past the
# roots), Qt in a layer below the windows (every target sees Qt's headers),
# and a source file outside the layers.
#   cmake -DSOURCE_DIR=<the src folder> -DQT_HEADERS=<Qt's include folder>
#         -P check_layers.cmake
# Lowest first; the browser program sits above the windows and below the
# program that starts it.
set(layers platform core import records gui browser app)
list(FIND layers gui gui_rank)
if(NOT IS_DIRECTORY "${QT_HEADERS}")
  message(FATAL_ERROR "QT_HEADERS must name Qt's include folder")
endif()

# Any header Qt installs, in any spelling it installs: <QWidget>,
# <QtWidgets/QWidget>, <qwidget.h>, <QtWidgets/qwidget.h>.
function(is_qt_header header result)
  set(found FALSE)
  if(header MATCHES "^Q[A-Za-z0-9_]*(/|$)")
    set(found TRUE)
  else()
    file(GLOB matches ${QT_HEADERS}/${header} ${QT_HEADERS}/*/${header})
    if(matches)
      set(found TRUE)
    endif()
  endif()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

set(faults "")
file(GLOB_RECURSE files ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.hpp ${SOURCE_DIR}/*.inc
     ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.cc)
foreach(file IN LISTS files)
  file(RELATIVE_PATH where ${SOURCE_DIR} ${file})
  string(REGEX MATCH "^[^/]+" layer "${where}")
  list(FIND layers "${layer}" rank)
  if(rank EQUAL -1 OR where STREQUAL layer)
    list(APPEND faults "${where}: outside the layers")
    continue()
  endif()
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" header "${line}")
    if(header MATCHES "^/" OR header MATCHES "(^|/)\\.\\.?(/|$)")
      list(APPEND faults "${where}: ${header} (relative or absolute: name it from its layer)")
    endif()
    if(header MATCHES "^([a-z_]+)/")
      list(FIND layers ${CMAKE_MATCH_1} used)
      if(used GREATER rank)
        list(APPEND faults "${where}: ${header} (${CMAKE_MATCH_1} is above ${layer})")
      endif()
    endif()
    if(rank LESS gui_rank)
      is_qt_header("${header}" qt)
      if(qt)
        list(APPEND faults "${where}: ${header} (no Qt below gui)")
      endif()
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layers:\n  ${text}")
endif()
