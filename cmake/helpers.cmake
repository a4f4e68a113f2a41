# Globs the sources of a layer's folders, so each folder's owner adds files without touching CMake.
function(vennaroth_glob out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# A GoogleTest executable over the test sources in the given folders. Sources in a smoke/ folder
# open a real window: without SMOKE they are left out and each case becomes a CTest test; with
# SMOKE only they are built, and the whole executable is one CTest test (its name without
# "_tests") under one Xvfb server, so that every other test stays headless.
function(vennaroth_test name)
  cmake_parse_arguments(T "SMOKE" "" "DIRS;LIBS" ${ARGN})
  vennaroth_glob(sources ${T_DIRS})
  if(T_SMOKE)
    list(FILTER sources INCLUDE REGEX "/smoke/")
  else()
    list(FILTER sources EXCLUDE REGEX "/smoke/")
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main vennaroth_flags)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(NOT T_SMOKE)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30)
  elseif(XVFB_RUN)
    string(REGEX REPLACE "_tests$" "" test_name ${name})
    # -a picks a free display number.
    add_test(NAME ${test_name}
             COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x800x24 -noreset" $<TARGET_FILE:${name}>)
  else()
    message(STATUS "xvfb-run not found: ${name} is built but not run")
  endif()
endfunction()
