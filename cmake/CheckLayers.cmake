# Fails when a source includes a header of a layer above its own. Every include of the
# program's own headers is written from the source root ("convert/modFileIO.h"), so its
# first folder names the layer it reaches into. The layers, lowest first:
#   platform <- wordlists <- convert <- shell
# The window's views, on Qt (platform/qt) and on Windows' own controls
# (platform/win32/Win32WindowView): only the program velmora (shell/velmora.cpp), the views
# themselves and the tests of the Qt window reach them; the form (shell/frmVELMORA) knows
# only platform/WindowView.h.
# platform/posix and platform/win32 also hold the platform layer's own code for each
# system; a header of theirs is private to platform/.
# The span marks (convert/modConstants.h) are the conversion's own:
# outside convert/ only the test helpers and the fuzz targets see them.
# The system's own headers (POSIX, Windows) belong to platform/posix, platform/win32, the
# views and the tests: the rest, platform/'s shared files and the form included, builds for
# every system the platform layer serves.
#   cmake -DSOURCE_DIR=<root> -P CheckLayers.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<source root> -P CheckLayers.cmake")
endif()

set(rank_platform 0)
set(rank_wordlists 1)
set(rank_convert 2)
set(rank_testsupport 2)  # the test helpers know the lists and the conversion, not the shell
set(rank_shell 3)
set(rank_fuzz 2)
set(rank_bench 3)
set(rank_e2e 3)

# The system's own headers, besides those under sys/ and its like: POSIX, then Windows.
set(system_header_names
  unistd fcntl sched signal dirent pwd grp spawn termios poll dlfcn pthread syslog utime
  windows winbase winuser io direct process conio share shellapi commctrl commdlg shlobj
  shlwapi objbase winsock2 ws2tcpip psapi)
list(JOIN system_header_names "|" system_headers)

# The views' own headers, which only the window reaches.
set(view_header "^platform/(qt/|win32/Win32WindowView\\.h$)")

# The rank a source may reach up to, and whether it may use the window's controls.
function(allowed_for file out_rank out_window)
  string(REGEX MATCH "^[^/]+" folder "${file}")
  set(rank ${rank_${folder}})
  set(window FALSE)
  if(file MATCHES "^platform/(qt/|win32/Win32WindowView\\.)"
     OR file MATCHES "^shell/(velmora\\.cpp|QtWindow_test)")
    set(window TRUE)
  endif()
  set(${out_rank} ${rank} PARENT_SCOPE)
  set(${out_window} ${window} PARENT_SCOPE)
endfunction()

set(problems "")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp
  ${SOURCE_DIR}/wordlists/*.h ${SOURCE_DIR}/wordlists/*.cpp
  ${SOURCE_DIR}/convert/*.h ${SOURCE_DIR}/convert/*.cpp
  ${SOURCE_DIR}/shell/*.h ${SOURCE_DIR}/shell/*.cpp
  ${SOURCE_DIR}/testsupport/*.h ${SOURCE_DIR}/testsupport/*.cpp
  ${SOURCE_DIR}/fuzz/*.h ${SOURCE_DIR}/fuzz/*.cpp
  ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.cpp
  ${SOURCE_DIR}/e2e/*.h ${SOURCE_DIR}/e2e/*.cpp)
foreach(file IN LISTS sources)
  allowed_for(${file} rank window)
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  file(STRINGS ${SOURCE_DIR}/${file} system_includes REGEX "^[ \t]*#[ \t]*include[ \t]*<((sys|linux|arpa|netinet)/[^>]*|(${system_headers})\\.h)>")
  if(system_includes AND NOT file MATCHES "(^platform/(posix|win32|qt)/|_test\\.cpp$|^testsupport/|^e2e/|^fuzz/|^bench/)")
    list(APPEND problems "${file}: a system header outside the system's own files: ${system_includes}")
  endif()
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
    string(REGEX MATCH "^[^/]+" layer "${header}")
    set(tests_only FALSE)
    if(layer STREQUAL "testsupport" OR header STREQUAL "platform/qt/QtTestSupport.h")
      set(tests_only TRUE)
    endif()
    if(NOT DEFINED rank_${layer})
      list(APPEND problems "${file}: \"${header}\" is not written from the source root")
    elseif(header MATCHES "${view_header}" AND NOT window)
      list(APPEND problems "${file}: \"${header}\" is the window's, outside the window")
    elseif(header MATCHES "^platform/(posix|win32)/" AND NOT header MATCHES "${view_header}"
           AND NOT file MATCHES "^platform/")
      list(APPEND problems "${file}: \"${header}\" is the platform layer's own, outside platform/")
    elseif(tests_only AND NOT file MATCHES "(_test\\.cpp|^testsupport/|^platform/qt/QtTest|^fuzz/)")
      list(APPEND problems "${file}: \"${header}\" is for tests only")
    elseif(NOT tests_only AND rank_${layer} GREATER rank)
      list(APPEND problems "${file}: \"${header}\" runs up a layer")
    elseif(header STREQUAL "convert/modConstants.h" AND NOT file MATCHES "^(convert|testsupport|fuzz)/")
      list(APPEND problems "${file}: \"${header}\" holds the conversion's private span marks")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Includes that cross the layers:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources, every include within its layer")
