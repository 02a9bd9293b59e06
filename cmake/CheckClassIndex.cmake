# A directory's map stays true: every class of the directory (a header's
# name is its class's name) has its row in the directory's README.md, a line
# beginning "| `Name` |", and every row names a class that is there. The
# effects, the demo, app, scene, rendering and platform/d3d8 keep such an
# index.
#
#   cmake -DINDEX_DIR=<the directory> [-DTEST_DIR=<its tests>] -P CheckClassIndex.cmake
#
# With TEST_DIR, the last cell of every row names the tests of its class, in
# backticks (the effects' "Test" column), and each must be a file
# <name>.cpp below TEST_DIR. Each class without a row, each row without a
# class and each test named that is not there is listed, and the script
# then fails.
if(NOT INDEX_DIR OR NOT EXISTS "${INDEX_DIR}/README.md")
  message(FATAL_ERROR "CheckClassIndex: INDEX_DIR names no directory with a README.md")
endif()
get_filename_component(INDEX_DIR "${INDEX_DIR}" ABSOLUTE)

file(GLOB headers RELATIVE ${INDEX_DIR} ${INDEX_DIR}/*.h)
set(classes "")
foreach(header ${headers})
  string(REGEX REPLACE "\\.h$" "" class "${header}")
  list(APPEND classes ${class})
endforeach()

set(tests "")
if(TEST_DIR)
  file(GLOB_RECURSE testFiles ${TEST_DIR}/*.cpp)
  foreach(testFile ${testFiles})
    get_filename_component(test "${testFile}" NAME_WE)
    list(APPEND tests ${test})
  endforeach()
endif()

# The rows' names, and with TEST_DIR the tests their last cells name.
set(wrong "")
file(STRINGS ${INDEX_DIR}/README.md lines ENCODING UTF-8)
set(rows "")
set(namedTests "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^\\| `([A-Za-z0-9_]+)` \\|")
    continue()
  endif()
  set(row ${CMAKE_MATCH_1})
  list(APPEND rows ${row})
  if(NOT TEST_DIR)
    continue()
  endif()
  set(testCell "")
  if(line MATCHES "\\|([^|]*)\\|$")
    string(STRIP "${CMAKE_MATCH_1}" testCell)
  endif()
  if(testCell STREQUAL "")
    string(APPEND wrong "  README.md names no test for ${row} (a test, or \"—\")\n")
  endif()
  string(REGEX MATCHALL "`[A-Za-z0-9_]+`" quoted "${testCell}")
  string(REPLACE "`" "" quoted "${quoted}")
  list(APPEND namedTests ${quoted})
endforeach()

# A line in `wrong` for each name of the list `names` that the list `known`
# lacks; "@" in `text` stands for the name.
macro(listMissing names known text)
  foreach(name ${${names}})
    list(FIND ${known} ${name} at)
    if(at LESS 0)
      string(REPLACE "@" "${name}" line "${text}")
      string(APPEND wrong "  ${line}\n")
    endif()
  endforeach()
endmacro()
listMissing(classes rows "@.h has no row in README.md")
list(REMOVE_DUPLICATES rows)
listMissing(rows classes "README.md has a row for @, which is no class here")
list(REMOVE_DUPLICATES namedTests)
listMissing(namedTests tests "README.md names the test @, which is no @.cpp below ${TEST_DIR}")

if(wrong)
  message(FATAL_ERROR "The README.md of ${INDEX_DIR} and its classes disagree:\n${wrong}")
endif()
