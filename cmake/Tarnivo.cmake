# tarnivo_library(<name> [DIR <subdir>] [DEPS <targets...>])
# One CMake library per folder: every .cpp directly in the folder (or in DIR) is compiled into
# tarnivo_<name>. Headers are included by their path from the repository root.
function(tarnivo_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_DIR)
    set(dir ${dir}/${ARG_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(sources)
    add_library(tarnivo_${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(tarnivo_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(tarnivo_${name} ${scope} ${PROJECT_SOURCE_DIR})
  target_link_libraries(tarnivo_${name} ${scope} Threads::Threads ${ARG_DEPS})
endfunction()

# tarnivo_tests(<name> [DEPS <targets...>] [ENV <VAR=value...>])
# One GoogleTest program per tests/ folder, tests_<name>, run through CTest.
function(tarnivo_tests name)
  cmake_parse_arguments(ARG "OWNS_BUS_NAMES" "" "DEPS;ENV" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # LeakSuppressions.cpp: lifetime allocations of libraries, not reported by the leak checker.
  add_executable(tests_${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/LeakSuppressions.cpp)
  target_include_directories(tests_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # The configuration of every bus a test starts: no service folders, so nothing is activated.
  target_compile_definitions(tests_${name} PRIVATE
                             TARNIVO_TEST_BUS_CONFIG="${PROJECT_SOURCE_DIR}/tests/session-bus.conf")
  target_link_libraries(tests_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # A test that skips itself (no root, no mount rights) shows as skipped, not as passed. Programs of Qt
  # folders (ui, app) carry the label "qt": Qt is not built with ThreadSanitizer, so CI runs them under
  # AddressSanitizer only.
  set(properties SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  if(name MATCHES "(^|_)(ui|app)$")
    list(APPEND properties LABELS qt)
  endif()
  # Tests that own well-known names on the one session bus of a test run (our service, a fake file
  # manager) would take them from each other when run side by side.
  if(ARG_OWNS_BUS_NAMES)
    list(APPEND properties RESOURCE_LOCK session-bus-names)
  endif()
  # ENVIRONMENT stays one quoted argument: its value is itself a list. An empty one would take the
  # next property's name as its value, so it is passed only when there is one.
  if(ARG_ENV)
    list(PREPEND properties ENVIRONMENT "${ARG_ENV}")
  endif()
  gtest_discover_tests(tests_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ${properties})
endfunction()

# tarnivo_program_allocator(<program>)
# The programs whose searching threads allocate most (the application, and the benchmark's stand-in
# for its content search) use jemalloc: glibc grows a thread's arena a page at a time, each step an
# mprotect that waits for the address space's lock while the other threads fault pages in.
# Sanitizer builds keep the sanitizer's allocator.
function(tarnivo_program_allocator program)
  if(TARNIVO_SANITIZE OR TARNIVO_SANITIZE_THREAD OR TARNIVO_FUZZ)
    return()
  endif()
  pkg_check_modules(JEMALLOC REQUIRED IMPORTED_TARGET jemalloc)
  target_sources(${program} PRIVATE ${PROJECT_SOURCE_DIR}/app/ProgramAllocator.cpp)
  target_link_libraries(${program} PRIVATE PkgConfig::JEMALLOC)
endfunction()
