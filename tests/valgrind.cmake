# One typical job of the real program under valgrind. Not in sanitizer
# builds: valgrind cannot run a program built with AddressSanitizer.
if(NOT VIDBINDER_SANITIZE AND NOT VIDBINDER_FUZZ)
  find_program(VALGRIND_PROGRAM valgrind)
  if(VALGRIND_PROGRAM)
    add_test(NAME valgrind_job
             COMMAND bash ${src}/tests/valgrind_job.sh ${VALGRIND_PROGRAM} $<TARGET_FILE:vidbinder>)
    set_tests_properties(valgrind_job PROPERTIES TIMEOUT 300)
  else()
    message(STATUS "valgrind not found: no valgrind_job test")
  endif()
endif()
