# Tests of the POSIX platform layer against the real system.
add_executable(vidbinder_posix_tests
  ${src}/platform/file_system_posix_test.cpp
  ${src}/platform/process_launcher_posix_test.cpp
  ${src}/platform/startup_posix_test.cpp
  ${src}/platform/user_interface_posix_test.cpp
)
target_include_directories(vidbinder_posix_tests PRIVATE ${src})
target_link_libraries(vidbinder_posix_tests PRIVATE vidbinder_platform GTest::gtest_main)
gtest_discover_tests(vidbinder_posix_tests DISCOVERY_TIMEOUT 60)
