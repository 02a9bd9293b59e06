# One static library per folder: every .cpp in the folder belongs to it.
# zd_module(<target> DEPS <targets...>) builds the folder the call stands in.
function(zd_module target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE zd_src_warnings ${ARG_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One GoogleTest executable per test folder, each test a CTest case; the
# main of tests/support sets up the headless world every test expects.
function(zd_test_module target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} zd_test_support GTest::gmock zd_warnings)
  # Listing the tests takes well under a second on a quiet machine; the
  # limit is a hang guard only (the tests' own: support/TimeLimit.h). Each
  # test carries its executable's name as a label (ctest -L test_rendering).
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "ZD_TEST_DATA=${PROJECT_BINARY_DIR}/testdata" LABELS ${target})
  # CTest's time limit per test, set when CTest has discovered them.
  set(timeouts ${CMAKE_CURRENT_BINARY_DIR}/${target}_timeouts.cmake)
  file(WRITE ${timeouts} "include(${PROJECT_SOURCE_DIR}/tests/support/TestTimeouts.cmake)\n"
    "zd_test_timeouts(\${${target}_TESTS})\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${timeouts})
endfunction()

# A test executable run once more, whole, on each of two other GL drivers,
# one CTest case each, so that the picture does not depend on the driver
# that draws it (the test main fails each test whose device met a GL error):
#  - <target>_on_softpipe: Mesa's other software rasteriser, with other tie
#    rules and depth rounding than llvmpipe's;
#  - <target>_on_a_strict_gl33_driver: Mesa's 3.3 core profile without the
#    extensions the d3d8 layer uses only where a driver has them
#    (anisotropic filtering, mirror-clamp).
# Whole, because a driver's start is what costs there (some 25 s for the
# d3d8 and rendering tests on softpipe, against some 400 s of processor time
# as one process per test). CTest reads each case from a file of its own,
# so that it takes the time limit of the other tests.
function(zd_test_on_other_drivers target)
  if(NOT TARGET ${target})
    return()
  endif()
  set(missing -GL_EXT_texture_filter_anisotropic -GL_ARB_texture_filter_anisotropic
    -GL_ARB_texture_mirror_clamp_to_edge -GL_EXT_texture_mirror_clamp -GL_ATI_texture_mirror_once)
  string(JOIN " " missing ${missing})
  set(on_softpipe "GALLIUM_DRIVER=softpipe")
  set(on_a_strict_gl33_driver "MESA_GL_VERSION_OVERRIDE=3.3;MESA_GLSL_VERSION_OVERRIDE=330;MESA_EXTENSION_OVERRIDE=${missing}")
  foreach(driver on_softpipe on_a_strict_gl33_driver)
    set(name ${target}_${driver})
    set(test_file ${CMAKE_CURRENT_BINARY_DIR}/${name}.cmake)
    file(GENERATE OUTPUT ${test_file} CONTENT
      "add_test(${name} [==[$<TARGET_FILE:${target}>]==])
set_tests_properties(${name} PROPERTIES ENVIRONMENT \"${${driver}};ZD_TEST_DATA=${PROJECT_BINARY_DIR}/testdata\")
include(${PROJECT_SOURCE_DIR}/tests/support/TestTimeouts.cmake)
zd_test_timeouts(${name})
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${test_file})
  endforeach()
endfunction()
