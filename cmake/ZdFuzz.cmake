# Coverage-guided fuzz targets (libFuzzer) for every reader of outside input.
#
# With ZD_FUZZ on, the whole project is compiled with clang's coverage
# instrumentation for libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer;
# every fuzz/*Fuzz.cpp becomes a fuzz target of the same name, and
# fuzz/seeds/*.cpp the seed writer FuzzSeeds. Configure it with clang:
# scripts/run-fuzz.sh builds it on its own in build-fuzz; the test command
# turns it on together with ZD_SANITIZE and the tests, so that one build
# serves both.
option(ZD_FUZZ "Build the libFuzzer fuzz targets (clang only)" OFF)

if(NOT ZD_FUZZ)
  return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ZD_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
endif()

# ZD_FUZZ_COVERAGE measures a corpus instead: source coverage, no sanitizers.
option(ZD_FUZZ_COVERAGE "With ZD_FUZZ: build for source coverage of the corpora" OFF)
if(ZD_FUZZ_COVERAGE)
  add_compile_options(-fprofile-instr-generate -fcoverage-mapping -g)
  add_link_options(-fprofile-instr-generate)
elseif(ZD_SANITIZE)
  # The sanitizers and the build type's debug information are set already.
  add_compile_options(-fsanitize=fuzzer-no-link)
else()
  add_compile_options(-fsanitize=fuzzer-no-link,${ZD_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${ZD_SANITIZERS})
endif()

set(zd_fuzz_dir ${PROJECT_SOURCE_DIR}/fuzz)

# Shared helpers of the targets and the seed writer; scenes are linked and
# drawn on the tests' recording device.
file(GLOB zd_fuzz_support_sources CONFIGURE_DEPENDS ${zd_fuzz_dir}/support/*.cpp)
add_library(zd_fuzz_support STATIC ${zd_fuzz_support_sources} ${PROJECT_SOURCE_DIR}/tests/rendering/FakeD3D8.cpp)
target_include_directories(zd_fuzz_support PUBLIC ${PROJECT_SOURCE_DIR}/src ${zd_fuzz_dir} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(zd_fuzz_support PUBLIC zd_foundation zd_rendering PRIVATE JPEG::JPEG zd_warnings)

# The libraries a target may exercise: every reader lives in one of them.
set(zd_fuzz_libraries zd_fuzz_support zd_foundation zd_scene zd_app zd_effects zd_parts)

function(zd_fuzz_executables)
  file(GLOB sources CONFIGURE_DEPENDS ${zd_fuzz_dir}/*Fuzz.cpp)
  set(names)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${zd_fuzz_libraries} zd_warnings)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
    list(APPEND names ${name})
  endforeach()

  file(GLOB seed_sources CONFIGURE_DEPENDS ${zd_fuzz_dir}/seeds/*.cpp)
  add_executable(FuzzSeeds ${seed_sources})
  target_link_libraries(FuzzSeeds PRIVATE ${zd_fuzz_libraries} JPEG::JPEG zd_warnings)
  set_target_properties(FuzzSeeds PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)

  add_custom_target(fuzz_all DEPENDS ${names} FuzzSeeds)
endfunction()

# After the libraries exist.
cmake_language(DEFER CALL zd_fuzz_executables)
