# Checked builds, native only, each in a build folder of its own:
#   VIDBINDER_SANITIZE  everything with AddressSanitizer and UBSan, any report
#                       fatal (the end-to-end tests then run the program built
#                       the same way)
#   VIDBINDER_FUZZ      clang only: the libFuzzer targets in fuzz/, with the
#                       rest instrumented for coverage and the same sanitizers
option(VIDBINDER_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VIDBINDER_FUZZ "Build the libFuzzer targets in fuzz/ (clang)" OFF)
if((VIDBINDER_SANITIZE OR VIDBINDER_FUZZ) AND CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "VIDBINDER_SANITIZE and VIDBINDER_FUZZ are for native builds")
endif()
if(VIDBINDER_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VIDBINDER_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
endif()
if(VIDBINDER_SANITIZE OR VIDBINDER_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VIDBINDER_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_subdirectory(${PROJECT_SOURCE_DIR}/fuzz ${PROJECT_BINARY_DIR}/fuzz)
endif()
