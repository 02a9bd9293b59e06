# CTest's own hang guard for the tests of one test executable, the CTest
# side of support/TimeLimit.h: CTest includes this when it runs the tests,
# after their discovery, as zd_test_timeouts(<tests>). The limit lies beyond
# the guards of the tests themselves, which name what they waited for (also
# beyond those of a test of six player runs that all hang, 6 x 300 s), and
# follows the same factor ZD_TEST_TIME_FACTOR of the environment.
set(ZD_TEST_QUIET_TIMEOUT 2400)

function(zd_test_timeouts)
  # The factor in thousandths; what the tests do not take as a factor counts as 1.
  set(factor "$ENV{ZD_TEST_TIME_FACTOR}")
  set(thousandths 1000)
  if(NOT factor MATCHES "^\\.?$" AND factor MATCHES "^([0-9]*)(\\.([0-9]*))?$")
    set(whole "${CMAKE_MATCH_1}")
    string(SUBSTRING "${CMAKE_MATCH_3}000" 0 3 fraction)
    string(REGEX REPLACE "^0+([0-9])" "\\1" fraction "${fraction}")
    math(EXPR thousandths "0${whole} * 1000 + ${fraction}")
    if(thousandths EQUAL 0)
      set(thousandths 1000)
    endif()
  endif()
  math(EXPR seconds "(${ZD_TEST_QUIET_TIMEOUT} * ${thousandths} + 999) / 1000")
  if(ARGN)
    set_tests_properties(${ARGN} PROPERTIES TIMEOUT ${seconds})
  endif()
  # The tests that start a JACK server of their own (support/JackServer.h)
  # run one at a time: JACK 1's servers of one user share a registry in
  # shared memory, and servers started and ended side by side were seen to
  # refuse a client.
  set(jack_tests ${ARGN})
  list(FILTER jack_tests INCLUDE REGEX "Jack")
  if(jack_tests)
    set_tests_properties(${jack_tests} PROPERTIES RESOURCE_LOCK jack_server)
  endif()
  # A test of a busy machine brings its own load, one hog per core at the
  # priority it measures beside; the rest of the suite beside it is load of
  # another kind, at the measured processes' own priority: it runs alone.
  set(busy_tests ${ARGN})
  list(FILTER busy_tests INCLUDE REGEX "OnABusyMachine")
  if(busy_tests)
    set_tests_properties(${busy_tests} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()
