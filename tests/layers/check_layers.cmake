# The plug-in object, the dialog and the navigation are layers: each
# folder includes only the ones below it (plugin -> dialog -> nav), so no
# include cycle can form between them.
#
#   cmake -DSRC=<source root>/src -P check_layers.cmake
if(NOT SRC)
  message(FATAL_ERROR "SRC: the source folder to check")
endif()

# Folder, then the folders its files must not include.
set(VEK_LAYER_RULES
  "nav:dialog,plugin"
  "dialog:plugin")

set(failures 0)
foreach(rule ${VEK_LAYER_RULES})
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 above)
  string(REPLACE "," "|" above "${above}")
  file(GLOB files ${SRC}/${folder}/*.h ${SRC}/${folder}/*.cpp)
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
