# check_layers.cmake run on a tree that breaks its rules (breaches/): each
# include against the layers is reported, and what the rules allow is not.
#
#   cmake -DCHECK=<check_layers.cmake> -DTREE=<breaches folder> -P check_layers_test.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${TREE} -P ${CHECK}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
set(text "${out}${err}")

# File of the tree, then what the check must say of its include.
set(cases
  "wave/view.h:reported"        # a view's header includes the dialog
  "wave/view.cpp:allowed"       # its .cpp may
  "spectrum/view.h:reported"
  "spectrum/view.cpp:allowed"
  "tracker/bar.cpp:reported"    # the overview bar includes it nowhere
  "nav/manager.cpp:reported"    # the navigation includes the plug-in
  "dialog/main.h:allowed")      # the dialog includes a view

set(wrong 0)
foreach(row ${cases})
  string(REPLACE ":" ";" parts "${row}")
  list(GET parts 0 file)
  list(GET parts 1 expected)
  string(FIND "${text}" "/${file}: #include" at)
  if(at EQUAL -1)
    set(got allowed)
  else()
    set(got reported)
  endif()
  if(NOT got STREQUAL expected)
    message(SEND_ERROR "${file}: got ${got}, expected ${expected}")
    math(EXPR wrong "${wrong} + 1")
  endif()
endforeach()
if(code EQUAL 0 OR text MATCHES "layers: ok")
  message(SEND_ERROR "the check passed a tree that breaks its rules (exit ${code})")
  math(EXPR wrong "${wrong} + 1")
endif()
if(wrong EQUAL 0)
  message(STATUS "layers test: ok")
endif()
