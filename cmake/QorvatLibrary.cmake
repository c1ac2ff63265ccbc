# Warnings for our own code (third-party sources do not get them).
set(QORVAT_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
if(QORVAT_WERROR)
  # The test build: a warning in our own code fails the build.
  list(APPEND QORVAT_WARNINGS -Werror)
endif()

# Where the official test vectors live unless QORVAT_VECTORS says otherwise: the shared folder
# beside the main checkout, which for a git worktree is the checkout holding its repository
# (a worktree sits elsewhere, and its tests would otherwise skip every vector).
set(qorvat_main_checkout ${PROJECT_SOURCE_DIR})
execute_process(COMMAND git rev-parse --path-format=absolute --git-common-dir
                WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE qorvat_git_common
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE qorvat_git_rc ERROR_QUIET)
if(qorvat_git_rc EQUAL 0 AND qorvat_git_common MATCHES "/\\.git$")
  get_filename_component(qorvat_main_checkout ${qorvat_git_common} DIRECTORY)
endif()
set(QORVAT_DEFAULT_VECTORS "${qorvat_main_checkout}/../shared/vectors")

# qorvat_library(NAME [DEPS ...] [PRIVATE_DEPS ...] [TEST_DEPS ...])
# A static library from NAME's src/, headers in include/NAME/, and one test
# binary from tests/ whose CTest names start with "NAME.".
function(qorvat_library name)
  cmake_parse_arguments(Q "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  if(NOT srcs)
    # Headers only (or nothing yet).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${Q_DEPS} ${Q_PRIVATE_DEPS})
    target_link_libraries(qorvat_libs INTERFACE ${name})
    qorvat_tests(${name} ${name} ${Q_TEST_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${Q_DEPS} PRIVATE ${Q_PRIVATE_DEPS})
  target_compile_options(${name} PRIVATE ${QORVAT_WARNINGS})
  qorvat_library_speed(${name})
  target_link_libraries(qorvat_libs INTERFACE ${name})
  qorvat_tests(${name} ${name} ${Q_TEST_DEPS})
endfunction()

# qorvat_tests(PREFIX TARGET [DEPS ...] [PCH HEADER]): tests/*.cpp of the current folder; PCH
# gives the test binary a precompiled header of its own (see qorvat_test_speed).
function(qorvat_tests prefix target)
  cmake_parse_arguments(Q "" "PCH" "" ${ARGN})
  if(NOT QORVAT_BUILD_TESTS)
    return()
  endif()
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  # tests/programs/ holds small programs the tests run, each a binary of its own.
  list(FILTER tests EXCLUDE REGEX "/tests/programs/")
  if(NOT tests)
    return()
  endif()
  add_executable(${prefix}_tests ${tests})
  target_include_directories(${prefix}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                                     ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${prefix}_tests PRIVATE ${target} ${Q_UNPARSED_ARGUMENTS} qorvat_testing
                        GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${prefix}_tests PRIVATE ${QORVAT_WARNINGS})
  qorvat_test_speed(${prefix}_tests ${Q_PCH})
  gtest_discover_tests(${prefix}_tests TEST_PREFIX "${prefix}." DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 120)
endfunction()

# qorvat_bench(NAME SOURCE [LIBS ...]): one Google Benchmark binary linked with the shared entry
# (bench/main.cpp) and LIBS alone, or without LIBS with every library and the application's own.
function(qorvat_bench name source)
  cmake_parse_arguments(Q "" "" "LIBS" ${ARGN})
  add_executable(${name}_bench ${source})
  target_link_libraries(${name}_bench PRIVATE benchmark::benchmark qorvat_bench_main)
  if(Q_LIBS)
    target_link_libraries(${name}_bench PRIVATE ${Q_LIBS})
  else()
    target_link_libraries(${name}_bench PRIVATE qorvat_libs)
    if(TARGET app)
      target_link_libraries(${name}_bench PRIVATE app)
    endif()
  endif()
  target_compile_options(${name}_bench PRIVATE ${QORVAT_WARNINGS})
endfunction()
