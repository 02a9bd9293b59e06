# A directory's map stays true: every class of the directory (a header's
# name is its class's name) has its row in the directory's README.md, a line
# beginning "| `Name` |", and every row names a class that is there. Every
# folder of src/ that holds a header keeps such an index (tests/CMakeLists.txt
# checks each), and so do the benchmarks, a row for each file. A folder
# without its README.md, and each file without a row, is told with the row
# it lacks.
#
#   cmake -DINDEX_DIR=<the directory> [-DINDEX_FILES=<globs>] [-DTEST_DIR=<its tests>]
#         [-DNAMES_IN=<extension>] -P CheckClassIndex.cmake
#
# INDEX_FILES: the files that have rows, by their names without the
# extension (default "*.h"; the benchmarks' "*.cpp;*.h"). With TEST_DIR,
# the last cell of every row names the tests of its class, in backticks
# (the effects' "Test" column), and each must be a file <name>.cpp below
# TEST_DIR. With NAMES_IN, the last cell of the row of each file
# <Name>.<extension> must say something, and each name it gives in
# backticks must be a word of that file (the benchmarks' baselines). Each
# file without a row, each row without a file and each name that is not
# there is listed, and the script then fails.
if(NOT INDEX_DIR OR NOT IS_DIRECTORY "${INDEX_DIR}")
  message(FATAL_ERROR "CheckClassIndex: INDEX_DIR names no directory")
endif()
get_filename_component(INDEX_DIR "${INDEX_DIR}" ABSOLUTE)

if(NOT INDEX_FILES)
  set(INDEX_FILES "*.h")
endif()
set(classes "")
foreach(glob ${INDEX_FILES})
  file(GLOB files RELATIVE ${INDEX_DIR} ${INDEX_DIR}/${glob})
  foreach(file ${files})
    string(REGEX REPLACE "\\.[^.]*$" "" class "${file}")
    list(APPEND classes ${class})
    set(file_${class} ${file})
  endforeach()
endforeach()

# A line for `wrong` that says how the row of `class` begins.
function(rowOf class out)
  set(${out} "a row \"| `${class}` | what it is | ...\"" PARENT_SCOPE)
endfunction()

if(NOT EXISTS "${INDEX_DIR}/README.md")
  set(missingRows "")
  foreach(class ${classes})
    rowOf(${class} row)
    string(APPEND missingRows "  ${file_${class}}: ${row}\n")
  endforeach()
  message(FATAL_ERROR "No README.md, the index of the folder's classes, in\n  ${INDEX_DIR}\n"
    "Every source folder keeps one (src/platform/sys/README.md is an example), with a row for each class:\n"
    "${missingRows}")
endif()

set(tests "")
if(TEST_DIR)
  file(GLOB_RECURSE testFiles ${TEST_DIR}/*.cpp)
  foreach(testFile ${testFiles})
    get_filename_component(test "${testFile}" NAME_WE)
    list(APPEND tests ${test})
  endforeach()
endif()

# With NAMES_IN: the row's last cell says something, and every name it gives
# in backticks is a word of the row's file.
function(namesInFile row cell path)
  if(cell STREQUAL "")
    set(wrong "${wrong}  README.md says nothing in the last cell of ${row}\n" PARENT_SCOPE)
    return()
  endif()
  file(READ "${path}" source)
  string(REGEX MATCHALL "`[A-Za-z_][A-Za-z0-9_]*`" names "${cell}")
  foreach(name ${names})
    string(REPLACE "`" "" name "${name}")
    if(NOT source MATCHES "(^|[^A-Za-z0-9_])${name}([^A-Za-z0-9_]|$)")
      string(APPEND wrong "  README.md names ${name} for ${row}, which ${path} does not hold\n")
    endif()
  endforeach()
  set(wrong "${wrong}" PARENT_SCOPE)
endfunction()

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
  set(lastCell "")
  if(line MATCHES "\\|([^|]*)\\|$")
    string(STRIP "${CMAKE_MATCH_1}" lastCell)
  endif()
  if(NAMES_IN AND EXISTS "${INDEX_DIR}/${row}.${NAMES_IN}")
    namesInFile("${row}" "${lastCell}" "${INDEX_DIR}/${row}.${NAMES_IN}")
  endif()
  if(NOT TEST_DIR)
    continue()
  endif()
  set(testCell "${lastCell}")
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
foreach(class ${classes})
  list(FIND rows ${class} at)
  if(at LESS 0)
    rowOf(${class} row)
    string(APPEND wrong "  ${file_${class}} has no row in README.md: add ${row}\n")
  endif()
endforeach()
list(REMOVE_DUPLICATES rows)
listMissing(rows classes "README.md has a row for @, which is no class here")
list(REMOVE_DUPLICATES namedTests)
listMissing(namedTests tests "README.md names the test @, which is no @.cpp below ${TEST_DIR}")

if(wrong)
  message(FATAL_ERROR "The README.md of ${INDEX_DIR} and its classes disagree:\n${wrong}")
endif()
