# The platform layer: one side per system family behind the same headers.
# A third system is a branch here, with its own *_<system>.cpp files for
# the headers' functions; the linker names any it lacks.
set(platform_posix_sources
  platform/appending_file_posix.cpp
  platform/files_posix.cpp
  platform/lock_set_posix.cpp
  platform/messages_posix.cpp
  platform/notification_area_posix.cpp
  platform/process_context_posix.cpp
  platform/processes_posix.cpp
  platform/sockets_posix.cpp
  platform/system_error_posix.cpp
  platform/temporary_file_posix.cpp
  platform/text_rules_posix.cpp
)
if(WIN32)
  set(platform_sources
    platform/appending_file_win32.cpp
    platform/code_page_win32.cpp
    platform/files_win32.cpp
    platform/links_win32.cpp
      platform/lock_set_win32.cpp
    platform/messages_win32.cpp
    platform/notification_area_win32.cpp
    platform/process_context_win32.cpp
      platform/processes_win32.cpp
      platform/sockets_win32.cpp
    platform/system_error_win32.cpp
    platform/temporary_file_win32.cpp
    platform/text_rules_win32.cpp
  )
  # Only DLLs the loader always takes from the system folder (KnownDLLs):
  # one found beside the program would be loaded before main.
  set(platform_libraries user32 shell32 ole32 advapi32)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # Linux knows the file that holds the program's code.
  set(platform_sources ${platform_posix_sources}
    platform/own_program_linux.cpp
  )
else()
  # Any other POSIX system (APPLE among them, until it has a side of its own
  # for the program's own file, _NSGetExecutablePath): no way to learn the
  # program's own file, so the program refuses to guess its folder.
  if(APPLE)
    message(STATUS "macOS: no side for the program's own file yet; the program will beep")
  endif()
  set(platform_sources ${platform_posix_sources})
endif()

add_library(vidbinder_platform STATIC ${platform_sources})
target_link_libraries(vidbinder_platform PUBLIC vidbinder_text ${platform_libraries})
