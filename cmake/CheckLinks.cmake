# Every relative link of the project's documents leads to a file or folder
# that is there: each "](target)" of the README.md at ROOT, of every
# document below ROOT/docs and of every README.md of the folders below
# ROOT (its "#section" left off; web addresses and links within the page
# are not followed). Build trees (build*) and the tests' fixtures are left
# out. Each link that leads nowhere is listed with its file and line, and
# the script then fails.
#
#   cmake -DROOT=<the checkout> -P CheckLinks.cmake
if(NOT ROOT OR NOT EXISTS "${ROOT}/README.md")
  message(FATAL_ERROR "CheckLinks: ROOT names no directory with a README.md")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

file(GLOB_RECURSE documents RELATIVE ${ROOT} ${ROOT}/docs/*.md)
file(GLOB folders RELATIVE ${ROOT} LIST_DIRECTORIES true ${ROOT}/*)
foreach(folder ${folders})
  if(NOT IS_DIRECTORY ${ROOT}/${folder} OR folder MATCHES "^(build|docs$|\\.)")
    continue()
  endif()
  file(GLOB_RECURSE readmes RELATIVE ${ROOT} ${ROOT}/${folder}/README.md)
  list(APPEND documents ${readmes})
endforeach()
list(FILTER documents EXCLUDE REGEX "^tests/fixtures/")
list(APPEND documents README.md)

# A CMake list splits at ';' except inside square brackets, so each line is
# taken with its brackets and semicolons made plain first: a link's "](" is
# marked with a "^" of its own (a character no link target holds here).
set(wrong "")
foreach(document ${documents})
  get_filename_component(directory "${ROOT}/${document}" DIRECTORY)
  file(READ ${ROOT}/${document} text)
  string(REPLACE "^" " " text "${text}")
  string(REPLACE "](" "^(" text "${text}")
  string(REGEX REPLACE "[][;]" " " text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REGEX MATCHALL "\\^\\([^) ]+" links "${line}")
    foreach(link ${links})
      string(SUBSTRING "${link}" 2 -1 target)
      if(target MATCHES "^([a-z]+:|#)")
        continue()
      endif()
      string(REGEX REPLACE "#.*$" "" path "${target}")
      if(NOT EXISTS "${directory}/${path}")
        string(APPEND wrong "  ${document}:${number}: ${target}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(wrong)
  message(FATAL_ERROR "Links that lead to no file:\n${wrong}")
endif()
