# nurv_package(<name>
#   SOURCES a.cpp b.cpp          library sources (headers need not be listed)
#   DEPS nurv_common ...         other nurv packages (public)
#   LIBS fmt json ...            third-party libraries by their short name (cmake/deps.cmake)
#   PCH <set> | <header> ...     a shared precompiled-header set (nurv_pch_set
#                                below), or heavy headers for this target alone
#   TESTS a_test.cpp ...         unit tests (GoogleTest), run without a database
#   PG_TESTS a_pg_test.cpp ...   tests that need PostgreSQL (NURV_TEST_PG), label "pg"
#   TEST_DEPS ...                extra nurv packages for the tests only
# )
# Declares the static library nurv_<name> and its test programs.
function(_nurv_resolve_libs out)
  set(result)
  foreach(lib IN LISTS ARGN)
    if(DEFINED NURV_LIB_${lib})
      list(APPEND result ${NURV_LIB_${lib}})
    else()
      list(APPEND result ${lib})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(_nurv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(NURV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Precompiled headers are built once per header set and reused by every
# target that names the set (REUSE_FROM), not once per target. Users of a set
# must compile with the same flags, which all our targets do.
#   nurv_pch_set(<set> HEADERS <header> ... LIBS <short names> ...)
function(nurv_pch_set name)
  cmake_parse_arguments(P "" "" "HEADERS;LIBS" ${ARGN})
  set(target nurv_pch_${name})
  add_library(${target} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_stub.cpp)
  _nurv_resolve_libs(libs ${P_LIBS})
  target_link_libraries(${target} PRIVATE ${libs})
  _nurv_warnings(${target})
  target_precompile_headers(${target} PRIVATE ${P_HEADERS})
endfunction()

function(_nurv_use_pch target)
  if(ARGN STREQUAL "")
    return()
  endif()
  list(LENGTH ARGN n)
  if(n EQUAL 1 AND TARGET "nurv_pch_${ARGN}")
    target_precompile_headers(${target} REUSE_FROM nurv_pch_${ARGN})
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${ARGN})
endfunction()

function(nurv_package name)
  cmake_parse_arguments(P "" "" "SOURCES;DEPS;LIBS;PCH;TESTS;PG_TESTS;TEST_DEPS;TEST_LIBS" ${ARGN})
  set(target nurv_${name})
  if(P_SOURCES)
    add_library(${target} STATIC ${P_SOURCES})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${CMAKE_SOURCE_DIR}/src)
  _nurv_resolve_libs(libs ${P_LIBS})
  target_link_libraries(${target} ${scope} ${P_DEPS} ${libs})
  if(P_SOURCES)
    _nurv_warnings(${target})
    _nurv_use_pch(${target} ${P_PCH})
  endif()

  _nurv_resolve_libs(test_libs ${P_TEST_LIBS})
  foreach(kind IN ITEMS TESTS PG_TESTS)
    if(NOT P_${kind})
      continue()
    endif()
    if(kind STREQUAL "TESTS")
      set(test_target ${target}_test)
    else()
      set(test_target ${target}_pg_test)
    endif()
    add_executable(${test_target} ${P_${kind}})
    _nurv_warnings(${test_target})
    _nurv_use_pch(${test_target} test)
    target_link_libraries(${test_target} PRIVATE ${target} ${P_TEST_DEPS} ${test_libs}
                          GTest::gtest GTest::gmock GTest::gtest_main)
    if(kind STREQUAL "PG_TESTS")
      target_link_libraries(${test_target} PRIVATE nurv_testing)
      gtest_discover_tests(${test_target} PROPERTIES LABELS "pg\\;${test_target}"
                           DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    else()
      gtest_discover_tests(${test_target} PROPERTIES LABELS ${test_target}
                           DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    endif()
  endforeach()
endfunction()

# nurv_program(<name> SOURCES ... DEPS ...): an executable built from nurv packages.
function(nurv_program name)
  cmake_parse_arguments(P "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  _nurv_warnings(${name})
  _nurv_resolve_libs(libs ${P_LIBS})
  target_link_libraries(${name} PRIVATE ${P_DEPS} ${libs})
endfunction()


# The shared header sets. Tests use "test"; a package names its set with PCH.
nurv_pch_set(test HEADERS <gtest/gtest.h> <gmock/gmock.h>
             <string> <vector> <map> <memory> <optional> <functional>
             LIBS threads)
target_link_libraries(nurv_pch_test PRIVATE GTest::gtest GTest::gmock)
nurv_pch_set(json HEADERS <nlohmann/json.hpp> LIBS json boost fmt threads)
nurv_pch_set(yaml_spdlog HEADERS <yaml-cpp/yaml.h> <spdlog/spdlog.h> LIBS yaml fmt spdlog threads)
nurv_pch_set(http HEADERS ${CMAKE_SOURCE_DIR}/src/http/http_pch.h
             LIBS boost boost_url fmt spdlog threads)
