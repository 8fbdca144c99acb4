# The warnings every target of the project is built with, clean on GCC and
# clang, natively and cross-built; VIDBINDER_WERROR (on in the presets that
# test.sh and CI use) makes them errors. GoogleTest's own sources, built from
# source for the cross build, are left out in tests/CMakeLists.txt.
option(VIDBINDER_WERROR "Treat the project's warnings as errors" OFF)
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
if(VIDBINDER_WERROR)
  add_compile_options(-Werror)
endif()
