# Tests of the Win32 side on a real Windows API: Wine when cross-built (see
# cmake/mingw-w64-x86_64.cmake). The platform's primitives, the contract
# tables of the seams, and Vidbinder.exe itself.

# The stand-in for outside programs; copies of it record their runs.
add_executable(vidbinder_stand_in_tool WIN32 ${src}/tests/win32/stand_in_tool.cpp)
set_target_properties(vidbinder_stand_in_tool PROPERTIES OUTPUT_NAME stand_in_tool)
target_include_directories(vidbinder_stand_in_tool PRIVATE ${src})
target_link_libraries(vidbinder_stand_in_tool PRIVATE vidbinder_indexer_models)

add_library(vidbinder_win32_test_support STATIC
  ${src}/tests/win32/test_support.cpp
  ${src}/tests/support/file_world_win32.cpp
  ${src}/tests/support/program_world_win32.cpp
  ${src}/tests/support/user_world_win32.cpp
)
target_include_directories(vidbinder_win32_test_support PUBLIC ${src})
target_link_libraries(vidbinder_win32_test_support PUBLIC vidbinder_system)
target_compile_definitions(vidbinder_win32_test_support PRIVATE
  VIDBINDER_STAND_IN_TOOL="$<TARGET_FILE:vidbinder_stand_in_tool>")
add_dependencies(vidbinder_win32_test_support vidbinder_stand_in_tool)

# Each test file registers the child roles its tests start this program in.
add_executable(vidbinder_win32_tests
  ${src}/platform/code_page_win32_test.cpp
  ${src}/platform/files_win32_test.cpp
  ${src}/platform/links_win32_test.cpp
  ${src}/platform/lock_set_win32_test.cpp
  ${src}/platform/messages_win32_test.cpp
  ${src}/platform/process_context_win32_test.cpp
  ${src}/platform/process_setup_win32_test.cpp
  ${src}/platform/processes_win32_test.cpp
  ${src}/platform/system_error_win32_test.cpp
  ${src}/platform/text_rules_win32_test.cpp
  ${src}/system/file_system_win32_test.cpp
  ${src}/system/real_event_log_test.cpp
  ${src}/system/turns_win32_test.cpp
  ${src}/tests/win32/program_win32_test.cpp
  ${src}/tests/win32/win32_test_main.cpp
  ${vidbinder_contract_tests}
)
target_compile_definitions(vidbinder_win32_tests PRIVATE
  VIDBINDER_PROGRAM="$<TARGET_FILE:vidbinder>")
target_link_libraries(vidbinder_win32_tests PRIVATE vidbinder_win32_test_support GTest::gtest)
add_dependencies(vidbinder_win32_tests vidbinder)

set(vidbinder_win32_test_properties TIMEOUT 120)

# Once under code page 1252 (a UTF-8 Unix locale gives it under Wine)...
gtest_discover_tests(vidbinder_win32_tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT LC_ALL=C.UTF-8 ${vidbinder_win32_test_properties})

# ...and the tests whose answers depend on the code page once more under the
# double-byte code page 932, which Wine takes from a Japanese Unix locale.
# A fixture builds that locale into the build folder.
set(locale_dir ${CMAKE_CURRENT_BINARY_DIR}/locale)
# (And a German one, for the system's words in German.)
add_test(NAME win32_japanese_locale COMMAND sh ${src}/tests/locales.sh ${locale_dir} ja_JP.UTF-8
  de_DE.UTF-8)
set_tests_properties(win32_japanese_locale PROPERTIES FIXTURES_SETUP win32_japanese_locale)
add_test(NAME vidbinder_win32_tests.code_page_932 COMMAND vidbinder_win32_tests
  --gtest_filter=Win32CodePage.*:Win32Arguments.*:Win32ModulePath.*:Win32Paths.*:Win32Environment.*:Win32Files.*:Win32Run.*:Win32TextRules.*:Win32Diagnostics.*:Win32Program.*:Win32TurnsLog.*)
set_tests_properties(vidbinder_win32_tests.code_page_932 PROPERTIES
  ENVIRONMENT "LC_ALL=ja_JP.UTF-8;LOCPATH=${locale_dir}"
  FIXTURES_REQUIRED win32_japanese_locale ${vidbinder_win32_test_properties})
