# GoogleTest for the tests. A native build uses Debian's packaged libraries; a cross
# build compiles Debian's source of the same version (/usr/src/googletest) with the
# cross compiler, and its tests are listed when they run (under the emulator), so
# that building never starts one.
if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # The source tree names its targets GTest::gtest and so on already. Its own code
  # is not held to this project's warnings.
  foreach(library IN ITEMS gtest gtest_main gmock gmock_main)
    set_target_properties(${library} PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
    target_compile_options(${library} PRIVATE -w)
  endforeach()
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)
