# Dependencies point one way: a source of a library includes only headers of
# its own library and of those below it, in the order
#   platform, foundation, rendering, scene, app, effects, parts.
# The player's main.cpp, the tools and the tests may include anything.
#
#   cmake -DSOURCE_ROOT=<dir holding the library folders> -P CheckIncludeDirection.cmake
#
# Every include that goes the wrong way is listed with its file and line, and
# the script then fails.
if(NOT SOURCE_ROOT OR NOT IS_DIRECTORY "${SOURCE_ROOT}")
  message(FATAL_ERROR "CheckIncludeDirection: SOURCE_ROOT names no directory")
endif()
get_filename_component(SOURCE_ROOT "${SOURCE_ROOT}" ABSOLUTE)

set(layers platform foundation rendering scene app effects parts)
set(wrong "")

foreach(layer ${layers})
  list(FIND layers ${layer} own)
  file(GLOB_RECURSE sources ${SOURCE_ROOT}/${layer}/*.h ${SOURCE_ROOT}/${layer}/*.cpp ${SOURCE_ROOT}/${layer}/*.c)
  foreach(source ${sources})
    file(STRINGS ${source} lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+)/")
        continue()
      endif()
      list(FIND layers ${CMAKE_MATCH_1} included)
      if(included GREATER own)
        file(RELATIVE_PATH shown ${SOURCE_ROOT} ${source})
        string(STRIP "${line}" line)
        string(APPEND wrong "  ${shown}:${number}: ${line} (${layer} sees only the libraries below it)\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(wrong)
  message(FATAL_ERROR "Includes against the direction of the dependencies:\n${wrong}")
endif()
