# What keeps the build fast: CI builds everything on two cores with no warm cache, and
# `scripts/ci-time` measures it (run it before and after a change to the build).
#
# Compiler cache: ccache when installed, unless a launcher is given on the command line
#   (-DCMAKE_CXX_COMPILER_LAUNCHER=...). Its sloppiness allows precompiled headers.
# Linker: lld when the compiler accepts it (scripts/setup.sh installs it); -DQORVAT_LINKER=
#   chooses another (bfd, gold, mold) or, empty, the compiler's default.
# Unity batches (QORVAT_UNITY_BUILD, on): the tests/*.cpp of one test binary (qorvat_tests) and
#   the sources of one library or of the application (qorvat_library, QORVAT_UNITY_LIBRARIES) are
#   compiled QORVAT_UNITY_BATCH files at a time as one translation unit, so the headers,
#   templates and inline functions they share are compiled once per batch instead of once per
#   file. Files of one target therefore share a namespace: two files must not both define a
#   helper of the same name in an anonymous namespace (or `static`), nor two fixtures, types or
#   macros of the same name. Share a helper through a header (base/testing/, a library's own
#   tests/*_testing.hpp or src/*.hpp, or the library the helper belongs to) or give it a name of
#   its own. `scripts/unity-check` compiles every target's batchable files as one unit and lists
#   such clashes, whichever batches the files fall into today. The batch files are written by
#   qorvat_unity_batches into <build folder of the target>/unity/TARGET/.
#   A file that must stay on its own (it defines macros others must not see, includes a header
#   that clashes with another file's, or holds a type GCC's -Wsubobject-linkage rejects in a
#   batch, as a coroutine frame or a member of a type local to the file): in the CMakeLists.txt
#   that builds it,
#     set_source_files_properties(src/foo.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
#   with a line saying why. Generated tables of bytes stay out too. To build every file on its
#   own (e.g. to find a missing include), configure with -DQORVAT_UNITY_BUILD=OFF.
# Test binaries: one precompiled header for all of them, GoogleTest and the standard headers
#   the sources use most (cmake/pch/test_pch.hpp).
# Test code (the test binaries and the test support libraries base/testing and *_testing,
#   through qorvat_test_support_speed) compiles at QORVAT_TEST_CODE_OPT (-O0): the tests spend
#   their time in the libraries, which keep -O1 with the sanitizers. -DQORVAT_TEST_CODE_OPT=
#   compiles the test code as the libraries.
# Libraries (qorvat_library): a precompiled header of standard headers (cmake/pch/lib_pch.hpp);
#   most of a library file's compile time is reading them.
# The application (app, app_tests): its state header qorvat_app.hpp and what it includes take
#   about 30 s of compiler time to read with the sanitizers, and nearly every batch of the two
#   reads it, so both precompile it too (cmake/pch/app_pch.hpp, app_test_pch.hpp): about 12 s
#   less per batch against some 45 s to make each header once. The flows below the screens
#   (app_flows, src/app/) precompile the application state alone (cmake/pch/flows_pch.hpp), so
#   a change to the screens' headers leaves them be. The application's state (AppState), the
#   screens' object (QorvatApp) and the worker channels define their constructors and
#   destructors out of line: a test file that makes or ends an application would otherwise
#   compile every field's containers, channels and workers again (about a quarter of
#   app_tests' compile time and 0.5 GB of a batch's memory).
# Precompiled headers (QORVAT_PCH) and the libraries' batches are on in the test, release and
#   development builds alike, so `make run` builds the program as fast as `make test` does and
#   every batch a release build compiles is one the test build checks; the fuzz build (clang)
#   leaves both off. Precompiled headers are only a cache: every file still includes what it
#   uses (-DQORVAT_PCH=OFF shows what one forgot).
if(QORVAT_BUILD_FUZZ)
  set(qorvat_speed_default OFF)
else()
  set(qorvat_speed_default ON)
endif()

option(QORVAT_UNITY_BUILD "Compile the files of each test binary (and library) in unity batches" ON)
option(QORVAT_UNITY_LIBRARIES "Compile the libraries' and the application's sources in unity batches too"
       ${qorvat_speed_default})
set(QORVAT_UNITY_BATCH 8 CACHE STRING "Source files per unity batch")
if(QORVAT_BUILD_TESTS)
  set(QORVAT_TEST_CODE_OPT -O0 CACHE STRING
      "Optimization of the tests and their support libraries (empty: as the libraries)")
endif()
option(QORVAT_PCH "Precompiled headers for the libraries, the application and the test binaries"
       ${qorvat_speed_default})
set(QORVAT_LINKER lld CACHE STRING "Linker for -fuse-ld= (empty: the compiler's default)")

if(NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(CCACHE_PROGRAM ccache)
  if(CCACHE_PROGRAM)
    # Paths are hashed relative to the checkout and the working folder is left out of the
    # hash, so a second checkout of the same commit (CI's fresh clone, a worktree) reuses the
    # first one's objects. Precompiled headers are cached only with this sloppiness. The cache
    # holds a test build and a release build; QORVAT_CCACHE_DIR moves it.
    set(QORVAT_CCACHE_DIR "" CACHE PATH "Compiler cache folder (empty: ccache's own default)")
    set(QORVAT_CCACHE_SIZE 20G CACHE STRING "Compiler cache size")
    set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
                 CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
                 CCACHE_MAXSIZE=${QORVAT_CCACHE_SIZE})
    if(QORVAT_CCACHE_DIR)
      list(APPEND launcher CCACHE_DIR=${QORVAT_CCACHE_DIR})
    endif()
    list(APPEND launcher ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  endif()
endif()

# Job pools (Ninja): compiles and links run at most as many at once as the machine's memory
#   holds, whatever -j asks. With the sanitizers a unity batch of the application's tests
#   peaks at about 2.3 GB and linking app_tests at about 5 GB (the other test binaries about
#   1.4 GB), so `-j $(nproc)` on many cores with little memory ran out of memory. The pools'
#   depths come from the memory at configure time: QORVAT_POOL_MEMORY_MB (empty: 90 % of the
#   machine's) divided by QORVAT_COMPILE_JOB_MB and QORVAT_LINK_JOB_MB; 0 turns a pool off.
if(QORVAT_SANITIZE)
  set(compile_job_mb 2400)
else()
  set(compile_job_mb 1200)
endif()
set(QORVAT_COMPILE_JOB_MB ${compile_job_mb} CACHE STRING "Peak memory of one compile (MiB; 0: no pool)")
set(QORVAT_LINK_JOB_MB 2500 CACHE STRING "Memory set aside for one link (MiB; 0: no pool)")
set(QORVAT_POOL_MEMORY_MB "" CACHE STRING "Memory the job pools share (MiB; empty: 90 % of the machine's)")
if(CMAKE_GENERATOR MATCHES "Ninja")
  if(QORVAT_POOL_MEMORY_MB)
    set(pool_mb ${QORVAT_POOL_MEMORY_MB})
  else()
    cmake_host_system_information(RESULT total_mb QUERY TOTAL_PHYSICAL_MEMORY)
    math(EXPR pool_mb "${total_mb} * 9 / 10")
  endif()
  foreach(kind COMPILE LINK)
    if(QORVAT_${kind}_JOB_MB GREATER 0)
      math(EXPR depth "${pool_mb} / ${QORVAT_${kind}_JOB_MB}")
      if(depth LESS 1)
        set(depth 1)
      endif()
      string(TOLOWER "qorvat_${kind}" pool)
      set_property(GLOBAL APPEND PROPERTY JOB_POOLS ${pool}=${depth})
      set(CMAKE_JOB_POOL_${kind} ${pool})
      message(STATUS "At most ${depth} ${kind} jobs at once (${pool_mb} MiB / ${QORVAT_${kind}_JOB_MB} MiB)")
    endif()
  endforeach()
endif()

# __FILE__ (GoogleTest's failure lines, assertions) names a file by its path in the checkout, so
# the compiled text, and with it the cache's key, is the same in every checkout. No compile
# definition carries an absolute path for the same reason: a file that needs one gets it alone
# (set_source_files_properties) and stays out of unity batches.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
# The unity batches name their files by paths in the checkout for the same reason
# (qorvat_unity_batches).

if(QORVAT_LINKER)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=${QORVAT_LINKER} QORVAT_HAS_LINKER_${QORVAT_LINKER})
  if(QORVAT_HAS_LINKER_${QORVAT_LINKER})
    add_link_options(-fuse-ld=${QORVAT_LINKER})
  else()
    message(STATUS "Linker ${QORVAT_LINKER} not usable; the compiler's default links")
  endif()
endif()

# qorvat_shared_pch(TARGET KIND HEADER): TARGET uses the precompiled HEADER shared by the
# targets of its KIND. The first target of a kind compiles it; the others reuse it, so every
# target of a kind must share its compile options and languages.
# A library's compile definitions that reach its users (pkg-config flags such as SDL2's
# -D_REENTRANT) would set their test binaries apart: link such packages privately.
function(qorvat_shared_pch target kind header)
  if(NOT QORVAT_PCH)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY QORVAT_PCH_OWNER_${kind})
  if(owner)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    qorvat_pch_header(${target} ${header})
    set_property(GLOBAL PROPERTY QORVAT_PCH_OWNER_${kind} ${target})
  endif()
endfunction()

# qorvat_pch_header(TARGET HEADER): TARGET precompiles cmake/pch/HEADER. The generated header
# that includes it names it without a path, so the generated header and everything compiled
# with it are the same in every checkout and a second checkout hits the compiler cache.
function(qorvat_pch_header target header)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch)
  target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:\"${header}\">")
endfunction()

# qorvat_library_speed(TARGET [HEADER]): the libraries' precompiled header for one library, or
# HEADER (of cmake/pch/) where a library's own headers are most of what its files read. Each
# library compiles its own: libraries may add C or assembly sources later, and a reused
# header must come from a target with the same languages.
function(qorvat_library_speed target)
  set(header lib_pch.hpp)
  if(ARGC GREATER 1)
    set(header ${ARGV1})
  endif()
  if(QORVAT_PCH)
    qorvat_pch_header(${target} ${header})
  endif()
  qorvat_unity(${target})
endfunction()

# qorvat_test_support_speed(TARGET): a library of test support (base/testing, the *_testing
# libraries): the libraries' speed-ups, compiled as test code.
function(qorvat_test_support_speed target)
  qorvat_library_speed(${target})
  qorvat_test_code(${target})
endfunction()

# qorvat_unity(TARGET): TARGET's sources in unity batches.
function(qorvat_unity target)
  if(QORVAT_UNITY_BUILD AND QORVAT_UNITY_LIBRARIES)
    qorvat_unity_batches(${target})
  endif()
endfunction()

# qorvat_unity_batches(TARGET): TARGET's sources compile in batches of QORVAT_UNITY_BATCH, written
# when the whole tree is configured (a folder may still add sources or keep files out after it
# made the target). The batches are our own, not CMake's UNITY_BUILD: before CMake 3.32 its batch
# files include every source by absolute path, so a checkout at another path reads different
# batch text, misses the cache's direct lookup and pays for a preprocessor run on every batch.
# Ours include each source by its path in the checkout, found through -idirafter <checkout>
# (searched last: it finds only what no other include folder holds), and read the same in every
# checkout.
# As CMake's, they keep the target's order of sources, keep C apart from C++, and leave out a
# file that is kept out (SKIP_UNITY_BUILD_INCLUSION, SKIP_PRECOMPILE_HEADERS) or has compile
# options, definitions or include folders of its own, and files outside the checkout.
function(qorvat_unity_batches target)
  set_property(GLOBAL APPEND PROPERTY QORVAT_UNITY_TARGETS ${target})
endfunction()

function(qorvat_write_unity_batches)
  get_property(targets GLOBAL PROPERTY QORVAT_UNITY_TARGETS)
  list(REMOVE_DUPLICATES targets)
  foreach(target IN LISTS targets)
    qorvat_write_target_batches(${target})
  endforeach()
endfunction()

function(qorvat_write_target_batches target)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  get_target_property(sources ${target} SOURCES)
  set(out_dir ${binary_dir}/unity/${target})
  set(kept "")
  set(batched_cxx "")
  set(batched_c "")
  foreach(source IN LISTS sources)
    set(lang "")
    if(NOT source MATCHES "\\$<")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE inside)
      cmake_path(GET path EXTENSION LAST_ONLY ext)
      if(inside AND ext MATCHES "^\\.(cpp|cc|cxx)$")
        set(lang cxx)
      elseif(inside AND ext STREQUAL ".c")
        set(lang c)
      endif()
      foreach(property SKIP_UNITY_BUILD_INCLUSION SKIP_PRECOMPILE_HEADERS HEADER_FILE_ONLY
                       GENERATED COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
        if(lang)
          get_source_file_property(value ${path} TARGET_DIRECTORY ${target} ${property})
          if(value)
            set(lang "")
          endif()
        endif()
      endforeach()
      # A file compiled as another language than its name says stays on its own.
      if(lang)
        get_source_file_property(value ${path} TARGET_DIRECTORY ${target} LANGUAGE)
        string(TOUPPER ${lang} upper)
        if(value AND NOT value STREQUAL upper)
          set(lang "")
        endif()
      endif()
    endif()
    if(lang)
      cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
      list(APPEND batched_${lang} ${path})
    else()
      list(APPEND kept ${source})
    endif()
  endforeach()
  if(NOT batched_cxx AND NOT batched_c)
    return()
  endif()
  set(written "")
  foreach(lang cxx c)
    set(ext ${lang})
    set(count 0)
    set(index 0)
    set(text "")
    list(LENGTH batched_${lang} total)
    foreach(path IN LISTS batched_${lang})
      string(APPEND text "#include \"${path}\"\n")
      math(EXPR count "${count} + 1")
      math(EXPR total "${total} - 1")
      if(count EQUAL QORVAT_UNITY_BATCH OR total EQUAL 0)
        set(file ${out_dir}/unity_${index}_${lang}.${ext})
        # Rewritten only when its text changes, so a new configure rebuilds nothing.
        file(WRITE ${file}.new "/* Unity batch of ${target} (cmake/QorvatBuildSpeed.cmake) */\n${text}")
        file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
        file(REMOVE ${file}.new)
        list(APPEND written ${file})
        list(APPEND kept ${file})
        math(EXPR index "${index} + 1")
        set(count 0)
        set(text "")
      endif()
    endforeach()
  endforeach()
  # Batches left from a larger target would only confuse a reader of the folder.
  file(GLOB old ${out_dir}/unity_*)
  foreach(file IN LISTS old)
    if(NOT file IN_LIST written)
      file(REMOVE ${file})
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
  set_property(SOURCE ${written} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS
               -idirafter ${PROJECT_SOURCE_DIR})
endfunction()

# The batches are written once every folder has made its targets.
if(QORVAT_UNITY_BUILD)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL qorvat_write_unity_batches)
endif()

# qorvat_test_code(TARGET): TARGET is test code, compiled at QORVAT_TEST_CODE_OPT; the
# library code it tests keeps the build's optimization.
function(qorvat_test_code target)
  if(QORVAT_TEST_CODE_OPT)
    target_compile_options(${target} PRIVATE
                           "$<$<COMPILE_LANGUAGE:CXX>:${QORVAT_TEST_CODE_OPT}>")
  endif()
endfunction()

# qorvat_test_speed(TARGET [HEADER]): unity batches and the shared precompiled header for one
# test binary, or a header of its own (HEADER, of cmake/pch/) that adds what its files read most.
function(qorvat_test_speed target)
  if(QORVAT_UNITY_BUILD)
    qorvat_unity_batches(${target})
  endif()
  if(ARGC GREATER 1)
    if(QORVAT_PCH)
      qorvat_pch_header(${target} ${ARGV1})
    endif()
  else()
    qorvat_shared_pch(${target} test test_pch.hpp)
  endif()
  qorvat_test_code(${target})
endfunction()
