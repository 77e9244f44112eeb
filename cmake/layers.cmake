# Layering is enforced by what each target can see: every library gets an include folder of
# its own in the build tree holding links to itself and the layers below it, nothing else.
# An upward include then fails to find its header.

set(ORVIK_INCLUDE_ROOT "${CMAKE_BINARY_DIR}/include")

# Below every layer of both the toolkit and the launcher: header-only helpers both use.
add_library(orvik_common INTERFACE)
file(MAKE_DIRECTORY "${ORVIK_INCLUDE_ROOT}/common")
file(CREATE_LINK "${CMAKE_SOURCE_DIR}/common" "${ORVIK_INCLUDE_ROOT}/common/common" SYMBOLIC)
target_include_directories(orvik_common INTERFACE "${ORVIK_INCLUDE_ROOT}/common")

function(_orvik_link_into dir name target)
  file(MAKE_DIRECTORY "${dir}")
  file(CREATE_LINK "${target}" "${dir}/${name}" SYMBOLIC)
endfunction()

# A library's entries, minus its tests: what other targets may include of it.
function(_orvik_link_library dir lib)
  set(root "${CMAKE_SOURCE_DIR}/toolkit/${lib}")
  if(IS_SYMLINK "${dir}/${lib}")
    file(REMOVE "${dir}/${lib}")
  endif()
  # Globbed with the headers too, so a new folder is linked at the next build.
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE "${root}" "${root}/*")
  foreach(e IN LISTS entries)
    if(NOT e STREQUAL "tests")
      _orvik_link_into("${dir}/${lib}" "${e}" "${root}/${e}")
    endif()
  endforeach()
endfunction()

# Where this checkout and its build lie, for tests and benchmarks: defined in a generated header
# per target, build_paths.h, not on the compile line. A compile line that names the checkout's
# folder never matches the compile cache of another clone, so every test file would be compiled
# anew in each clone and work tree; this way only the files that include the header are.
# Values may hold generator expressions such as $<TARGET_FILE:...>.
function(orvik_build_paths target)
  get_property(known TARGET ${target} PROPERTY ORVIK_BUILD_PATHS SET)
  if(NOT known)
    target_include_directories(${target} PRIVATE "${CMAKE_BINARY_DIR}/build_paths/${target}")
    get_property(pending GLOBAL PROPERTY ORVIK_BUILD_PATHS_TARGETS)
    if(NOT pending)
      cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _orvik_write_build_paths)
    endif()
    set_property(GLOBAL APPEND PROPERTY ORVIK_BUILD_PATHS_TARGETS ${target})
  endif()
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args name value)
    set_property(TARGET ${target} APPEND PROPERTY ORVIK_BUILD_PATHS "#define ${name} \"${value}\"")
  endwhile()
endfunction()

# Run once the whole tree is read, so every path given to a target is in its header.
function(_orvik_write_build_paths)
  get_property(targets GLOBAL PROPERTY ORVIK_BUILD_PATHS_TARGETS)
  foreach(target IN LISTS targets)
    get_property(lines TARGET ${target} PROPERTY ORVIK_BUILD_PATHS)
    list(JOIN lines "\n" body)
    file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/build_paths/${target}/build_paths.h"
      CONTENT "#pragma once\n${body}\n")
  endforeach()
endfunction()

# Helpers every test target shares: allocation counting, scratch folders, the Unicode database.
function(_orvik_test_support)
  if(TARGET test_support)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/test_support/*.cpp")
  add_library(test_support STATIC ${srcs})
  set(dir "${ORVIK_INCLUDE_ROOT}/test_support")
  _orvik_link_into("${dir}" "test_support" "${CMAKE_SOURCE_DIR}/test_support")
  target_include_directories(test_support PUBLIC "${dir}")
  target_link_libraries(test_support PUBLIC GTest::gtest nlohmann_json::nlohmann_json)
  orvik_build_paths(test_support ORVIK_NODE_MODULES "${ORVIK_NODE_MODULES}")
endfunction()

# Sources of a folder, minus its tests.
function(_orvik_sources out root)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${root}/*.cpp" "${root}/*.S")
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  list(FILTER srcs EXCLUDE REGEX "/fuzz/")
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# One test executable per library, registered with CTest. A folder named after the call's
# further arguments holds another library's tests.
function(_orvik_tests name root)
  if(NOT ORVIK_TESTS)
    return()
  endif()
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${root}/*_test.cpp" "${root}/test_*.cpp")
  foreach(other IN LISTS ARGN)
    list(FILTER tests EXCLUDE REGEX "^${root}/${other}/")
  endforeach()
  if(NOT tests)
    return()
  endif()
  _orvik_test_support()
  add_executable(${name}_tests ${tests})
  target_link_libraries(${name}_tests PRIVATE ${name} test_support GTest::gtest GTest::gmock
    GTest::gtest_main)
  # A library's tests are reachable from its own tests only.
  set(dir "${ORVIK_INCLUDE_ROOT}/${name}_tests")
  if(root MATCHES "/toolkit/")
    _orvik_link_into("${dir}/${name}" "tests" "${root}")
    target_include_directories(${name}_tests PRIVATE "${dir}")
  endif()
  # Every test file includes GoogleTest and much of the standard library: compile them once.
  target_precompile_headers(${name}_tests PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<gmock/gmock.h$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<algorithm$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<array$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<cstdint$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<expected$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<filesystem$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<functional$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<map$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<memory$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<optional$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<span$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<string$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<string_view$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<variant$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<vector$<ANGLE-R>>")
  # Against a precompiled header GCC 12 reports std::string copies in test files as out of
  # bounds, files it compiles clean without one; the sanitizer build checks bounds for real.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name}_tests PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  endif()
  orvik_build_paths(${name}_tests
    ORVIK_SOURCE_DIR "${CMAKE_SOURCE_DIR}"
    ORVIK_NODE_MODULES "${ORVIK_NODE_MODULES}"
    ORVIK_TEST_DATA "${root}/data")
  # A desktop test drives a whole program under Xvfb, and several at once starve each other
  # into missed waits on a loaded machine: each holds three of ctest's slots.
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "-*EndToEnd*"
    PROPERTIES LABELS ${name})
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "*EndToEnd*"
    PROPERTIES LABELS ${name} PROCESSORS 3)
endfunction()

# The Unicode case tables, generated once for the toolkit's core and the launcher's text rules.
function(orvik_unicode_case_library)
  add_library(unicode_case STATIC "${CMAKE_SOURCE_DIR}/common/unicode_case_tables.cpp")
  target_link_libraries(unicode_case PUBLIC orvik_common)
  _orvik_tests(unicode_case "${CMAKE_SOURCE_DIR}/common/tests")
endfunction()

function(tovu_library name)
  set(below ${ARGN})
  set(dir "${ORVIK_INCLUDE_ROOT}/${name}")
  set(visible ${name})
  if(below)
    get_target_property(lower_visible ${below} ORVIK_VISIBLE)
    list(APPEND visible ${lower_visible})
  endif()
  foreach(lib IN LISTS visible)
    _orvik_link_library("${dir}" "${lib}")
  endforeach()
  _orvik_sources(srcs "${CMAKE_SOURCE_DIR}/toolkit/${name}")
  add_library(${name} STATIC ${srcs} "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  target_include_directories(${name} PUBLIC "${dir}")
  set_target_properties(${name} PROPERTIES ORVIK_VISIBLE "${visible}")
  target_link_libraries(${name} PUBLIC ${below} orvik_common fmt::fmt Threads::Threads)
  _orvik_tests(${name} "${CMAKE_SOURCE_DIR}/toolkit/${name}/tests")
endfunction()

# The launcher's core: every folder of src/ except ui/ and the tests, with no toolkit in sight.
function(orvik_core_library)
  set(dir "${ORVIK_INCLUDE_ROOT}/orvik_core")
  file(GLOB entries LIST_DIRECTORIES true RELATIVE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/src/*")
  set(srcs "")
  foreach(e IN LISTS entries)
    if(e STREQUAL "ui" OR e STREQUAL "tests" OR e STREQUAL "main.cpp")
      continue()
    endif()
    _orvik_link_into("${dir}" "${e}" "${CMAKE_SOURCE_DIR}/src/${e}")
    if(IS_DIRECTORY "${CMAKE_SOURCE_DIR}/src/${e}")
      _orvik_sources(s "${CMAKE_SOURCE_DIR}/src/${e}")
      list(APPEND srcs ${s})
    elseif(e MATCHES "\\.cpp$")
      list(APPEND srcs "${CMAKE_SOURCE_DIR}/src/${e}")
    endif()
  endforeach()
  add_library(orvik_core STATIC ${srcs} "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  target_include_directories(orvik_core PUBLIC "${dir}")
  target_link_libraries(orvik_core PUBLIC orvik_common unicode_case fmt::fmt
    nlohmann_json::nlohmann_json CURL::libcurl
    OpenSSL::Crypto ZLIB::ZLIB PkgConfig::LIBZIP Threads::Threads)
  # The screens' tests live beside the controller's, in tests/ui.
  _orvik_tests(orvik_core "${CMAKE_SOURCE_DIR}/src/tests" ui)
  # The launcher's web tests run against loopback HTTPS servers.
  if(TARGET orvik_core_tests)
    pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
    target_link_libraries(orvik_core_tests PRIVATE PkgConfig::HTTPLIB OpenSSL::SSL)
  endif()
endfunction()

function(orvik_ui_library)
  set(dir "${ORVIK_INCLUDE_ROOT}/orvik_ui")
  _orvik_link_into("${dir}" "ui" "${CMAKE_SOURCE_DIR}/src/ui")
  _orvik_sources(srcs "${CMAKE_SOURCE_DIR}/src/ui")
  add_library(orvik_ui STATIC ${srcs} "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  target_include_directories(orvik_ui PUBLIC "${dir}")
  target_link_libraries(orvik_ui PUBLIC orvik_core tovu)
  _orvik_tests(orvik_ui "${CMAKE_SOURCE_DIR}/src/tests/ui")
endfunction()

# Probes that prove the layering holds: each is built on demand by a test.
function(orvik_layer_probes)
  if(NOT ORVIK_TESTS)
    return()
  endif()
  set(p "${CMAKE_SOURCE_DIR}/cmake/layer_probe")
  add_library(layer_probe_upward OBJECT EXCLUDE_FROM_ALL "${p}/upward.cpp")
  target_link_libraries(layer_probe_upward PRIVATE tovu_gfx)
  add_library(layer_probe_downward OBJECT EXCLUDE_FROM_ALL "${p}/downward.cpp")
  target_link_libraries(layer_probe_downward PRIVATE tovu_ui)
  add_library(layer_probe_core OBJECT EXCLUDE_FROM_ALL "${p}/core_sees_toolkit.cpp")
  target_link_libraries(layer_probe_core PRIVATE orvik_core)
  foreach(probe upward downward core)
    add_test(NAME layering.${probe}
      COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target layer_probe_${probe})
  endforeach()
  set_tests_properties(layering.upward layering.core PROPERTIES WILL_FAIL TRUE)
  # The probes share the build tree with the main targets.
  set_tests_properties(layering.upward layering.downward layering.core PROPERTIES RUN_SERIAL TRUE)
endfunction()
