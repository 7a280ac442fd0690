# How the parts of the tree are built: the shared edge and each program are a
# library of the modules below their folder, with one test binary of the
# tests beside them.

# The sources below `dir` for this system: every .cc but main.cc, the tests
# and the other system's side of a module (the platform edge comes in one
# file per system); the tests apart.
function(gather_sources dir sources_var tests_var)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cc)
  set(tests ${sources})
  list(FILTER tests INCLUDE REGEX "_test\\.cc$")
  list(FILTER sources EXCLUDE REGEX "(_test|/main)\\.cc$")
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cc$")
  else()
    list(FILTER sources EXCLUDE REGEX "_windows\\.cc$")
  endif()
  set(${sources_var} ${sources} PARENT_SCOPE)
  set(${tests_var} ${tests} PARENT_SCOPE)
endfunction()

# add_module_library(name TESTS test_binary [TEST_PREFIX prefix]
#                    INCLUDE dirs... [LINK libraries...])
# The library `name` of the modules below the current folder, its headers
# found from the INCLUDE folders, and the test binary of their tests.
function(add_module_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TESTS;TEST_PREFIX" "INCLUDE;LINK")
  gather_sources(${CMAKE_CURRENT_SOURCE_DIR} sources tests)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${arg_INCLUDE})
  target_link_libraries(${name} PUBLIC ${arg_LINK})
  if(BUILD_TESTING AND tests)
    add_executable(${arg_TESTS} ${tests})
    target_link_libraries(${arg_TESTS} PRIVATE ${name} GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${arg_TESTS} TEST_PREFIX "${arg_TEST_PREFIX}" DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
