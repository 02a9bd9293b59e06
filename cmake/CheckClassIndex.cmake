# The map of the effects stays true: every class under the effects directory
# (a header's name is its class's name) has its row in the directory's
# README.md, a line beginning "| `Name` |", and every row names a class
# that is there.
#
#   cmake -DEFFECTS_DIR=<the effects directory> -P CheckEffectsReadme.cmake
#
# Each class without a row and each row without a class is listed, and the
# script then fails.
if(NOT EFFECTS_DIR OR NOT EXISTS "${EFFECTS_DIR}/README.md")
  message(FATAL_ERROR "CheckEffectsReadme: EFFECTS_DIR names no directory with a README.md")
endif()
get_filename_component(EFFECTS_DIR "${EFFECTS_DIR}" ABSOLUTE)

file(GLOB headers RELATIVE ${EFFECTS_DIR} ${EFFECTS_DIR}/*.h)
set(classes "")
foreach(header ${headers})
  string(REGEX REPLACE "\\.h$" "" class "${header}")
  list(APPEND classes ${class})
endforeach()

file(STRINGS ${EFFECTS_DIR}/README.md lines)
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
listMissing(rows classes "README.md has a row for @, which is no class here")

if(wrong)
  message(FATAL_ERROR "The effects' README.md and the classes disagree:\n${wrong}")
endif()
