# Warnings every target of the project compiles with.
add_library(zd_warnings INTERFACE)
target_compile_options(zd_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wshadow -Wnon-virtual-dtor
    -Woverloaded-virtual -Wcast-align -Wnull-dereference -Wdouble-promotion
    -Wformat=2 -Wimplicit-fallthrough>)

# The system's own sources (src/) build without warnings: with ZD_WERROR
# (the test command sets it) a new warning there fails the build.
add_library(zd_src_warnings INTERFACE)
target_link_libraries(zd_src_warnings INTERFACE zd_warnings)
if(ZD_WERROR)
  target_compile_options(zd_src_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()
