# Tests of the Win32 platform layer and of Vidbinder.exe on a real Windows
# API: Wine when cross-built (see cmake/mingw-w64-x86_64.cmake).

# The stand-in for the outside tools; copies of it record their runs.
add_executable(vidbinder_stand_in_tool WIN32 ${src}/tests/win32/stand_in_tool.cpp)
set_target_properties(vidbinder_stand_in_tool PROPERTIES OUTPUT_NAME stand_in_tool)

add_library(vidbinder_win32_test_support STATIC ${src}/tests/win32/test_support.cpp)
target_include_directories(vidbinder_win32_test_support PUBLIC ${src})
target_compile_definitions(vidbinder_win32_test_support PRIVATE
  VIDBINDER_STAND_IN_TOOL="$<TARGET_FILE:vidbinder_stand_in_tool>")
add_dependencies(vidbinder_win32_test_support vidbinder_stand_in_tool)

add_executable(vidbinder_win32_tests
  ${src}/platform/file_system_win32_test.cpp
  ${src}/platform/process_launcher_win32_test.cpp
  ${src}/platform/startup_win32_test.cpp
  ${src}/platform/user_interface_win32_test.cpp
  ${src}/tests/win32/program_win32_test.cpp
  ${src}/tests/win32/win32_test_main.cpp
)
target_compile_definitions(vidbinder_win32_tests PRIVATE
  VIDBINDER_PROGRAM="$<TARGET_FILE:vidbinder>")
target_link_libraries(vidbinder_win32_tests PRIVATE
  vidbinder_platform vidbinder_win32_test_support GTest::gtest)
add_dependencies(vidbinder_win32_tests vidbinder)

set(vidbinder_win32_test_properties TIMEOUT 120)

# Once under code page 1252 (a UTF-8 Unix locale gives it under Wine)...
gtest_discover_tests(vidbinder_win32_tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT LC_ALL=C.UTF-8 ${vidbinder_win32_test_properties})

# ...and the tests whose answers depend on the code page once more under the
# double-byte code page 932, which Wine takes from a Japanese Unix locale.
# A fixture builds that locale into the build folder.
set(locale_dir ${CMAKE_CURRENT_BINARY_DIR}/locale)
add_test(NAME win32_japanese_locale
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/win32/japanese_locale.sh ${locale_dir})
set_tests_properties(win32_japanese_locale PROPERTIES FIXTURES_SETUP win32_japanese_locale)
add_test(NAME vidbinder_win32_tests.code_page_932 COMMAND vidbinder_win32_tests
  --gtest_filter=Win32ModulePath.*:Win32Arguments.*:Win32Paths.*:Win32TextRules.*:Win32Program.*:Win32Files.*)
set_tests_properties(vidbinder_win32_tests.code_page_932 PROPERTIES
  ENVIRONMENT "LC_ALL=ja_JP.UTF-8;LOCPATH=${locale_dir}"
  FIXTURES_REQUIRED win32_japanese_locale ${vidbinder_win32_test_properties})
