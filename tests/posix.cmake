# Tests of the POSIX side against the real system: the platform's
# primitives, the seams written over them, and the contract tables.
# Calls made to fail, for rows about file systems that lack something: a
# seccomp filter where the tests have one.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(failing_calls ${src}/tests/posix/failing_calls_linux_x86_64.cpp)
else()
  set(failing_calls ${src}/tests/posix/failing_calls_none.cpp)
endif()
add_library(vidbinder_posix_test_support STATIC
  ${failing_calls}
  ${src}/tests/support/file_world_posix.cpp
  ${src}/tests/support/program_world_posix.cpp
  ${src}/tests/support/user_world_posix.cpp
)
target_include_directories(vidbinder_posix_test_support PUBLIC ${src})
target_link_libraries(vidbinder_posix_test_support PUBLIC vidbinder_system util)

# ffmsindex as the end-to-end stand-ins act it.
add_executable(vidbinder_ffmsindex_stand_in ${src}/tests/posix/ffmsindex_stand_in.cpp)
target_link_libraries(vidbinder_ffmsindex_stand_in PRIVATE vidbinder_indexer_models)

add_executable(vidbinder_posix_tests
  ${src}/platform/files_posix_test.cpp
  ${src}/platform/lock_set_posix_test.cpp
  ${src}/platform/process_context_posix_test.cpp
  ${src}/platform/process_setup_posix_test.cpp
  ${src}/platform/processes_posix_test.cpp
  ${src}/platform/text_rules_posix_test.cpp
  ${src}/system/desktop_display_posix_test.cpp
  ${src}/system/user_interface_posix_test.cpp
  ${src}/system/real_event_log_test.cpp
  ${src}/system/turns_posix_test.cpp
  ${vidbinder_contract_tests}
)
target_include_directories(vidbinder_posix_tests PRIVATE ${src})
target_link_libraries(vidbinder_posix_tests PRIVATE vidbinder_posix_test_support GTest::gtest_main)
# The locales the text rules are tried in, built into the build folder.
set(posix_locale_dir ${CMAKE_CURRENT_BINARY_DIR}/locale)
add_test(NAME posix_locales COMMAND sh ${src}/tests/locales.sh ${posix_locale_dir}
  tr_TR.UTF-8 tr_TR.ISO-8859-9 zh_CN.GBK ja_JP.EUC-JP th_TH.TIS-620 de_DE.UTF-8
  de_DE.ISO-8859-1)
set_tests_properties(posix_locales PROPERTIES FIXTURES_SETUP posix_locales)
gtest_discover_tests(vidbinder_posix_tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT LOCPATH=${posix_locale_dir} FIXTURES_REQUIRED posix_locales)

# The file primitives once more on the side for POSIX systems other than
# Linux, which names its temporary files from the start: both ways are held
# to the same cases.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  list(TRANSFORM platform_posix_sources PREPEND ${src}/ OUTPUT_VARIABLE generic_sources)
  add_library(vidbinder_platform_generic STATIC ${generic_sources})
  # Named temporary files, as a system without O_TMPFILE makes them.
  target_compile_definitions(vidbinder_platform_generic PRIVATE PLATFORM_NAMED_TEMPORARIES_ONLY)
  target_include_directories(vidbinder_platform_generic PUBLIC ${src})
  target_link_libraries(vidbinder_platform_generic PUBLIC vidbinder_text)
  add_executable(vidbinder_posix_generic_tests ${src}/platform/files_posix_test.cpp)
  target_include_directories(vidbinder_posix_generic_tests PRIVATE ${src})
  target_link_libraries(vidbinder_posix_generic_tests PRIVATE
    vidbinder_platform_generic GTest::gtest_main)
  gtest_discover_tests(vidbinder_posix_generic_tests DISCOVERY_TIMEOUT 60
    TEST_PREFIX "generic.")
endif()
