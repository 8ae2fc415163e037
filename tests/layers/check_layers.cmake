# The plug-in object, the dialog and the navigation are layers: each
# folder includes only the ones below it (plugin -> dialog -> nav), so no
# include cycle can form between them. The views sit below the dialog: the
# headers of the waveform and spectrum views never include it (the two
# files that create the dialog's read-out tooltip do, from their .cpp), and
# nothing of the overview bar does.
#
#   cmake -DSRC=<source root>/src -P check_layers.cmake
if(NOT SRC)
  message(FATAL_ERROR "SRC: the source folder to check")
endif()

# Folder, the folders its files must not include, and which of its files:
# all, or only the headers.
set(VEK_LAYER_RULES
  "nav:dialog,plugin:all"
  "dialog:plugin:all"
  "wave:dialog:headers"
  "spectrum:dialog:headers"
  "tracker:dialog:all")

set(failures 0)
foreach(rule ${VEK_LAYER_RULES})
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 above)
  list(GET parts 2 which)
  string(REPLACE "," "|" above "${above}")
  if(which STREQUAL "headers")
    file(GLOB files ${SRC}/${folder}/*.h)
  else()
    file(GLOB files ${SRC}/${folder}/*.h ${SRC}/${folder}/*.cpp)
  endif()
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^#include \"(${above})/")
    foreach(line ${lines})
      message(SEND_ERROR "${f}: ${line} (${folder} is below it)")
      math(EXPR failures "${failures} + 1")
    endforeach()
  endforeach()
endforeach()
if(failures EQUAL 0)
  message(STATUS "layers: ok")
endif()
