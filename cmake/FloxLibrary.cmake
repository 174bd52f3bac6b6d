# One static library per subsystem folder, so that a subsystem and its tests build
# without the rest of the tree.
function(flox_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(flox_${name} STATIC ${sources})
  target_include_directories(flox_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(flox_${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# A test executable per subsystem: every *.cpp under tests/<name>.
function(flox_test name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  # The Windows platform's tests run in the Windows build (test_windows.exe).
  list(FILTER sources EXCLUDE REGEX "/platform/windows/")
  add_executable(test_${name} ${sources})
  target_include_directories(test_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPENDS} flox_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  # Tests are named by their name generators; the values gtest would print are bytes.
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "FLOX_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
