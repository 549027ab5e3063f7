# Build helpers shared by every module.
#
# ambivox_module(<target> [DEPS <targets...>])
#   One static library per module, made of every .cpp below the calling folder
#   except tests (*_test.cpp), benchmarks (*_bench.cpp) and test support code
#   (any folder named testutil/, which becomes <target>-testutil), and fuzz
#   targets (folders named fuzz/, built by their own script).
#   Instruction-set sources carry their set in the file name and get that set's
#   flags only: *_sse2.cpp, *_sse3.cpp, *_avx2.cpp, *_avx512.cpp.
#   Every folder holding *_test.cpp files becomes one test executable, linked
#   with the module, its test support library and GoogleTest. A test file that
#   mentions AMBIVOX_BUNDLE_DIR (the built bundle's folder) makes its
#   executable depend on the bundle.

set(AMBIVOX_BUNDLE_DIR "${CMAKE_BINARY_DIR}/Ambivox.vst3")
set_property(GLOBAL PROPERTY AMBIVOX_TEST_DIRS "")

function(ambivox_isa_flags srcs)
  foreach(src IN LISTS srcs)
    if(src MATCHES "_sse2\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-msse2")
    elseif(src MATCHES "_sse3\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-msse3")
    elseif(src MATCHES "_avx2\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma")
    elseif(src MATCHES "_avx512\\.cpp$")
      # GCC 12's AVX-512 headers start many intrinsics from a deliberately
      # undefined vector, which its uninitialised-value warnings report.
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS
        "-mavx512f;-mavx2;-mfma;-Wno-uninitialized;-Wno-maybe-uninitialized")
    endif()
  endforeach()
endfunction()

function(ambivox_module target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(lib_srcs "")
  set(util_srcs "")
  set(test_dirs "")
  foreach(src IN LISTS all)
    if(src MATCHES "_test\\.cpp$")
      get_filename_component(dir "${src}" DIRECTORY)
      list(APPEND test_dirs "${dir}")
    elseif(src MATCHES "_bench\\.cpp$" OR src MATCHES "/fuzz/")
    elseif(src MATCHES "/testutil/")
      list(APPEND util_srcs "${src}")
    else()
      list(APPEND lib_srcs "${src}")
    endif()
  endforeach()
  ambivox_isa_flags("${lib_srcs};${util_srcs}")

  if(lib_srcs)
    add_library(${target} STATIC ${lib_srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()

  if(AMBIVOX_TESTS AND util_srcs)
    add_library(${target}-testutil STATIC ${util_srcs})
    target_link_libraries(${target}-testutil PUBLIC ${target} GTest::gtest
                          ${CMAKE_DL_LIBS})
  endif()

  list(REMOVE_DUPLICATES test_dirs)
  foreach(dir IN LISTS test_dirs)
    set_property(GLOBAL APPEND PROPERTY AMBIVOX_TEST_DIRS "${target}|${dir}")
  endforeach()
endfunction()

# Extra libraries for the tests of one module (for example its neighbours'
# test support code).
function(ambivox_test_deps target)
  set_property(GLOBAL APPEND PROPERTY AMBIVOX_TEST_DEPS_${target} ${ARGN})
endfunction()

# Extra libraries for the test executable of one folder only (the folder
# relative to the source root, e.g. ravel-fft/internal/asm/amd64).
function(ambivox_test_dir_deps dir)
  string(REGEX REPLACE "[/.-]" "_" name "${dir}")
  set_property(GLOBAL APPEND PROPERTY AMBIVOX_TEST_DIR_DEPS_${name}_test ${ARGN})
endfunction()

function(ambivox_declare_tests)
  if(NOT AMBIVOX_TESTS)
    return()
  endif()
  get_property(entries GLOBAL PROPERTY AMBIVOX_TEST_DIRS)
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 target)
    list(GET parts 1 dir)
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${dir}")
    string(REGEX REPLACE "[/.-]" "_" name "${rel}")
    set(name "${name}_test")
    file(GLOB tests CONFIGURE_DEPENDS "${dir}/*_test.cpp")
    ambivox_isa_flags("${tests}")
    add_executable(${name} ${tests})
    get_property(extra GLOBAL PROPERTY AMBIVOX_TEST_DEPS_${target})
    get_property(dir_extra GLOBAL PROPERTY AMBIVOX_TEST_DIR_DEPS_${name})
    list(APPEND extra ${dir_extra})
    target_link_libraries(${name} PRIVATE ${target} ${extra} GTest::gtest
                          GTest::gmock GTest::gtest_main Threads::Threads
                          ${CMAKE_DL_LIBS})
    if(TARGET ${target}-testutil)
      target_link_libraries(${name} PRIVATE ${target}-testutil)
    endif()
    # Allocation and lock counting (base/testutil) is open to every test.
    target_link_libraries(${name} PRIVATE base-testutil)
    target_compile_definitions(${name} PRIVATE
      AMBIVOX_BUNDLE_DIR="${AMBIVOX_BUNDLE_DIR}"
      AMBIVOX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    # Tests that load the built bundle name its folder; only they wait for it.
    set(loads_bundle FALSE)
    foreach(t IN LISTS tests)
      file(STRINGS "${t}" hits REGEX "AMBIVOX_BUNDLE_DIR")
      if(hits)
        set(loads_bundle TRUE)
      endif()
    endforeach()
    if(loads_bundle)
      add_dependencies(${name} Ambivox)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 600 LABELS "${target}")
  endforeach()
endfunction()

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# Static archives of the libraries linked into the module.
function(ambivox_static_lib var name)
  find_library(${var} NAMES lib${name}.a REQUIRED)
endfunction()
