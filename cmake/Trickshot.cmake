# Shared build rules for every target of our own code.

# Warnings are errors on our code; third-party headers come in as SYSTEM includes.
add_library(trickshot_warnings INTERFACE)
if(TRICKSHOT_FUZZ)
  # The fuzz build uses clang, whose warnings differ from the compiler the presets hold us to.
  target_compile_options(trickshot_warnings INTERFACE -Wall -Wno-unknown-warning-option)
else()
  target_compile_options(trickshot_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wno-missing-field-initializers)
  # GCC's local-shadowing warning; clang (the browser build's compiler) has no such option, and its
  # -Wall also counts a method named like a lifecycle hook with other arguments as hiding the hook,
  # which the game's names do on purpose.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(trickshot_warnings INTERFACE -Wshadow=local)
  else()
    target_compile_options(trickshot_warnings INTERFACE -Wno-overloaded-virtual)
  endif()
  if(TRICKSHOT_WARNINGS_AS_ERRORS)
    target_compile_options(trickshot_warnings INTERFACE -Werror)
  endif()
endif()

add_library(trickshot_options INTERFACE)
target_link_libraries(trickshot_options INTERFACE trickshot_warnings)
if(TRICKSHOT_DEVELOPMENT)
  target_compile_definitions(trickshot_options INTERFACE TRICKSHOT_DEVELOPMENT=1)
endif()
# Each function and object in a section of its own, so an executable's link can drop what it never
# calls (trickshot_executable_link_options); the sanitizer and fuzz builds keep their default layout.
set(TRICKSHOT_LEAN_LINK OFF)
if(NOT TRICKSHOT_FUZZ AND NOT TRICKSHOT_SANITIZE AND NOT EMSCRIPTEN)
  set(TRICKSHOT_LEAN_LINK ON)
  target_compile_options(trickshot_options INTERFACE -ffunction-sections -fdata-sections)
  # Packed relative relocations (binutils 2.38, glibc 2.36): a position-independent executable's
  # table of pointers to fix up at load shrinks to a bitmap.
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" TRICKSHOT_PACKED_RELOCATIONS)
endif()

# trickshot_executable_link_options(TARGET): the game's executables leave out the functions and
# data nothing calls and pack their relocations, where the build allows.
function(trickshot_executable_link_options target)
  if(TRICKSHOT_LEAN_LINK)
    target_link_options(${target} PRIVATE -Wl,--gc-sections)
    if(TRICKSHOT_PACKED_RELOCATIONS)
      target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
    endif()
  endif()
endfunction()

if(TRICKSHOT_FUZZ)
  # Coverage for the fuzzer and the sanitizers on our code; the targets link libFuzzer's main.
  # clang 14 cannot emit the function-type check next to coroutine frames, so that one is off.
  target_compile_options(trickshot_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize=function -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(trickshot_options INTERFACE -fsanitize=address,undefined)
elseif(TRICKSHOT_SANITIZE)
  target_compile_options(trickshot_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(trickshot_options INTERFACE -fsanitize=address,undefined)
endif()

# trickshot_module(NAME SOURCES_DIR DEPS...): a static library from every .cpp in a folder.
# The include root is the repository, so headers are included as "engine/core/scene.h".
function(trickshot_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC trickshot_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# trickshot_test(NAME [LOG_ERRORS_ONLY] SOURCES... LIBS... LABELS...): a GoogleTest program
# registered with ctest. Its main (tests/support) fails a test that logs a warning or error it did
# not capture; LOG_ERRORS_ONLY leaves warnings alone, for suites whose code under test logs
# warnings as diagnostics.
include(GoogleTest)
function(trickshot_test name)
  cmake_parse_arguments(ARG "LOG_ERRORS_ONLY" "" "SOURCES;LIBS;LABELS" ${ARGN})
  set(test_main trickshot_test_main)
  if(ARG_LOG_ERRORS_ONLY)
    set(test_main trickshot_test_main_errors)
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unlabelled)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE trickshot_options ${ARG_LIBS} GTest::gtest GTest::gmock ${test_main})
  # gtest_discover_tests splits every list inside PROPERTIES into separate arguments, so the two
  # paths go in through a launcher instead of the ENVIRONMENT property, and a suite has one label.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "/usr/bin/env;TRICKSHOT_SOURCE_DIR=${PROJECT_SOURCE_DIR};TRICKSHOT_BUILD_DIR=${PROJECT_BINARY_DIR}")
  list(GET ARG_LABELS 0 label)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES LABELS "${label}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# trickshot_bench(NAME SOURCES... LIBS...): a Google Benchmark program (not run by ctest).
function(trickshot_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE trickshot_options ${ARG_LIBS} benchmark::benchmark)
endfunction()
