# Small helpers so that every folder declares its targets the same way and
# no shared CMake file needs editing when a module, test, tool or fuzz target
# is added.

# Add every direct subfolder of the current source folder that has a
# CMakeLists.txt, in name order.
function(nvr_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    # NVR_SKIP_FOLDERS (a list of folder names) leaves folders out of a
    # development build, e.g. one that is being reworked.
    if(child IN_LIST NVR_SKIP_FOLDERS)
      continue()
    endif()
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# A handler module of webcgi: an object library whose static constructor
# registers its request table. Objects are linked whole into webcgi so the
# constructors are never dropped.
function(nvr_module name)
  add_library(${name} OBJECT ${ARGN})
  target_link_libraries(${name} PUBLIC nvr_daemon nvr_store nvr_frontend nvr_json nvr_platform PkgConfig::JSONC)
  set_property(GLOBAL APPEND PROPERTY NVR_MODULES ${name})
endfunction()

# A GoogleTest program; each test case becomes a CTest test.
function(nvr_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  # g++ 12 warns falsely inside libstdc++'s inlined string concatenation at
  # -O2 (its bug 105329); tests build strings that way all the time.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-restrict)
  endif()
  target_compile_definitions(${name} PRIVATE
    NVR_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    NVR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
endfunction()

# A libFuzzer target (only in the NVR_FUZZ build). scripts/test runs every
# program in build-fuzz/fuzz/ for a bounded time; a folder corpus/<name>
# beside the source seeds it and keeps crash inputs as regressions.
function(nvr_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set_property(GLOBAL APPEND PROPERTY NVR_FUZZ_TARGETS ${name})
endfunction()
