# A directory's map stays true: every class of the directory (a header's
# name is its class's name) has its row in the directory's README.md, a line
# beginning "| `Name` |", and every row names a class that is there. The
# effects and the demo keep such an index.
#
#   cmake -DINDEX_DIR=<the directory> -P CheckClassIndex.cmake
#
# Each class without a row and each row without a class is listed, and the
# script then fails.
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

file(STRINGS ${INDEX_DIR}/README.md lines)
set(rows "")
foreach(line IN LISTS lines)
  if(line MATCHES "^\\| `([A-Za-z0-9_]+)` \\|")
    list(APPEND rows ${CMAKE_MATCH_1})
  endif()
endforeach()

# A line in `wrong` for each name of the list `names` that the list `known`
# lacks; "@" in `text` stands for the name.
set(wrong "")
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

if(wrong)
  message(FATAL_ERROR "The README.md of ${INDEX_DIR} and its classes disagree:\n${wrong}")
endif()
