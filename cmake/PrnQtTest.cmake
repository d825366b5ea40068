# prn_qt_test(TARGET LABEL): every test function of the Qt Test program
# TARGET becomes its own ctest entry CLASS.FUNCTION, labelled LABEL. The
# functions are listed when ctest starts (the program's --list-functions, see
# tests/support/qt_test_main.h), so a new function needs no CMake change. The
# entries of one program share its loopback world, so they never run at the
# same time as each other.
function(prn_qt_test target label)
  # Where the loopback world finds the data files and the built programs.
  target_compile_definitions(${target} PRIVATE PRN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PRN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake)
  file(GENERATE OUTPUT ${_script} CONTENT "\
set(_exe [==[$<TARGET_FILE:${target}>]==])
set(_props LABELS ${label} TIMEOUT 300 RESOURCE_LOCK ${target}
           ENVIRONMENT QT_QPA_PLATFORM=offscreen)
set(_listed 0)
if(EXISTS \"\${_exe}\")
  execute_process(COMMAND [==[${CMAKE_COMMAND}]==] -E env QT_QPA_PLATFORM=offscreen
                          \"\${_exe}\" --list-functions
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(WARNING \"\${_exe} --list-functions failed (\${_rc}): \${_err}\")
  else()
    string(REPLACE \"\\n\" \";\" _lines \"\${_out}\")
    foreach(_line IN LISTS _lines)
      if(_line MATCHES \"^([^ ]+) ([^ ]+)$\")
        set(_class \"\${CMAKE_MATCH_1}\")
        set(_fn \"\${CMAKE_MATCH_2}\")
        string(REGEX REPLACE \"^.*::\" \"\" _short \"\${_class}\")
        add_test(\"\${_short}.\${_fn}\" \"\${_exe}\" --class \"\${_class}\" \"\${_fn}\")
        set_tests_properties(\"\${_short}.\${_fn}\" PROPERTIES \${_props})
        math(EXPR _listed \"\${_listed} + 1\")
      endif()
    endforeach()
  endif()
endif()
if(_listed EQUAL 0)
  # Not built, or it listed nothing: one entry that fails and says so.
  add_test(${target}_NOT_LISTED \"\${_exe}\" --list-functions-failed)
  set_tests_properties(${target}_NOT_LISTED PROPERTIES \${_props})
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_script})
endfunction()
