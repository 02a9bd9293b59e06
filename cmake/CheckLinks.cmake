# Every relative link of the project's documents leads to a file or folder
# that is there: each "](target)" of the README.md at ROOT, of every
# document below ROOT/docs and of every README.md of the folders below
# ROOT, and a "#section" of a document (this one's or another's) to one of
# its headings, as the web pages of the repository name them (lower case,
# blanks as '-', other punctuation left out). Web addresses are not
# followed. Build trees (build*) and the tests' fixtures are left out. Each
# link that leads nowhere is listed with its file and line, and the script
# then fails.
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

# The sections of a document: each heading's name as a link gives it.
function(sectionsOf path result)
  file(STRINGS "${path}" headings REGEX "^#+ " ENCODING UTF-8)
  set(sections "")
  foreach(heading ${headings})
    string(REGEX REPLACE "^#+ +" "" name "${heading}")
    string(TOLOWER "${name}" name)
    string(REGEX REPLACE "[^a-z0-9 _-]" "" name "${name}")
    string(REPLACE " " "-" name "${name}")
    list(APPEND sections "${name}")
  endforeach()
  set(${result} "${sections}" PARENT_SCOPE)
endfunction()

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
      if(target MATCHES "^[a-z]+:")
        continue()
      endif()
      string(REGEX REPLACE "#.*$" "" path "${target}")
      set(file "${directory}/${path}")
      if(path STREQUAL "")
        set(file "${ROOT}/${document}")
      endif()
      if(NOT EXISTS "${file}")
        string(APPEND wrong "  ${document}:${number}: ${target}\n")
      elseif(target MATCHES "#" AND file MATCHES "\\.md$")
        string(REGEX REPLACE "^[^#]*#" "" section "${target}")
        sectionsOf("${file}" sections)
        list(FIND sections "${section}" at)
        if(at LESS 0)
          string(APPEND wrong "  ${document}:${number}: ${target} (no such section)\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(wrong)
  message(FATAL_ERROR "Links that lead to no file:\n${wrong}")
endif()
