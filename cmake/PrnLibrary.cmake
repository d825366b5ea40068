# prn_library(NAME DEPS...): a static library made of every .cpp in the
# current folder (an interface library while the folder has none yet).
function(prn_library name)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN} Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN} Threads::Threads)
  endif()
endfunction()

# prn_test_folder(FOLDER DEPS...): one GoogleTest binary per test folder,
# every test labelled with the folder so `ctest -L FOLDER` picks it. Tests of
# one folder share loopback addresses and ports, so they never run at the
# same time as each other (folders still run side by side).
function(prn_test_folder folder)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(test_${folder} ${_srcs})
  target_link_libraries(test_${folder} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(test_${folder} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(test_${folder} PRIVATE
    PRN_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PRN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(test_${folder}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${folder} TIMEOUT 300 RESOURCE_LOCK ${folder}
    # No test may reach the machine's own CUPS scheduler: a test that wants
    # one starts its own (tests/support/cups) and points CUPS_SERVER at it.
    ENVIRONMENT "CUPS_SERVER=${PROJECT_BINARY_DIR}/no-cups-scheduler.sock")
endfunction()
