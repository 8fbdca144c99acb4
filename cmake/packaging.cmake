# The packages for users, made by CPack (`cmake --build <build> --target
# package`), byte for byte the same whenever the same commit is built:
#   Windows: Vidbinder-<version>-win64.zip, the program, its guide and the
#            folder templates, without a folder around them, to be unpacked
#            beside the tools.
#   Linux:   vidbinder-<version>-linux-<cpu>.tar.gz, a folder with the
#            program, README.md, the desktop entry template, the script
#            that installs it and the folder templates.
# The folder templates holds ready templates of video types and their
# indexers' parameter lines (packaging/templates/<system>/), for the user to
# copy beside the program (on Windows also templates\AVFS, the same for AVFS
# as the AVI wrapper); vidbinder_ready_templates names it as packaged.

# Every time stamp in a package is the commit's time (or SOURCE_DATE_EPOCH
# when the caller sets it): CPack's archive writer takes it from the
# environment, which the project config file below sets for the cpack run.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(vidbinder_source_date $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git log -1 --format=%ct
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE vidbinder_source_date
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT vidbinder_source_date)
    set(vidbinder_source_date 0)
  endif()
endif()
set(vidbinder_cpack_config ${CMAKE_CURRENT_BINARY_DIR}/vidbinder_cpack_config.cmake)
file(WRITE ${vidbinder_cpack_config}
     "set(ENV{SOURCE_DATE_EPOCH} ${vidbinder_source_date})\n")
set(CPACK_PROJECT_CONFIG_FILE ${vidbinder_cpack_config})

if(WIN32)
  # The guide must not be named Vidbinder.txt: that name is the program's
  # script template.
  install(TARGETS vidbinder RUNTIME DESTINATION .)
  configure_file(packaging/windows/user_guide.txt ${CMAKE_CURRENT_BINARY_DIR}/Vidbinder-Guide.txt
                 @ONLY NEWLINE_STYLE WIN32)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/Vidbinder-Guide.txt DESTINATION .)
  # With CR LF, as the guide; a folder's files (DGIndexNV\, the title
  # template for that indexer) in a folder of that name.
  set(vidbinder_ready_templates ${CMAKE_CURRENT_BINARY_DIR}/templates)
  set(ready_source_dir ${PROJECT_SOURCE_DIR}/packaging/templates/windows)
  file(GLOB_RECURSE ready_sources CONFIGURE_DEPENDS RELATIVE ${ready_source_dir}
       ${ready_source_dir}/*)
  foreach(name IN LISTS ready_sources)
    configure_file(${ready_source_dir}/${name} ${vidbinder_ready_templates}/${name}
                   @ONLY NEWLINE_STYLE WIN32)
    get_filename_component(folder ${name} DIRECTORY)
    install(FILES ${vidbinder_ready_templates}/${name} DESTINATION templates/${folder})
  endforeach()
  # The same templates for AVFS as the AVI wrapper, in templates\AVFS: made
  # from the same sources, so that the two never drift apart.
  set(avfs_files)
  foreach(name IN LISTS ready_sources)
    if(NOT name MATCHES "^[^/]*\\.txt$")
      continue()
    endif()
    file(READ ${ready_source_dir}/${name} text)
    string(REPLACE "\nmakeAVIS\n" "\nmakeAVIS=avfs.exe\n" avfs_text "${text}")
    if(avfs_text STREQUAL text)
      message(FATAL_ERROR "${name} has no line makeAVIS to name AVFS in")
    endif()
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/avfs_sources/${name} "${avfs_text}")
    configure_file(${CMAKE_CURRENT_BINARY_DIR}/avfs_sources/${name}
                   ${vidbinder_ready_templates}/AVFS/${name} @ONLY NEWLINE_STYLE WIN32)
    list(APPEND avfs_files ${vidbinder_ready_templates}/AVFS/${name})
  endforeach()
  install(FILES ${avfs_files} DESTINATION templates/AVFS)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME Vidbinder)
  set(CPACK_PACKAGE_FILE_NAME Vidbinder-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  # The program keeps its settings and finds its tools beside itself, so
  # the whole folder goes where the user can write, not into /usr/bin.
  install(TARGETS vidbinder RUNTIME DESTINATION .)
  install(FILES README.md packaging/linux/vidbinder.desktop.in DESTINATION .)
  install(PROGRAMS packaging/linux/install-desktop-entry.sh DESTINATION .)
  set(vidbinder_ready_templates ${PROJECT_SOURCE_DIR}/packaging/templates/linux)
  install(DIRECTORY ${vidbinder_ready_templates}/ DESTINATION templates)
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_NAME vidbinder)
  set(CPACK_PACKAGE_FILE_NAME
      vidbinder-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
  string(TOLOWER ${CPACK_PACKAGE_FILE_NAME} CPACK_PACKAGE_FILE_NAME)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
# Every entry belongs to user 0 and group 0, never to the builder: CPack
# takes CPACK_ARCHIVE_UID and CPACK_ARCHIVE_GID where it has them (CMake
# 4.3 on), and the script after it sets them where it has not.
set(CPACK_ARCHIVE_UID 0)
set(CPACK_ARCHIVE_GID 0)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/archive_owners.cmake)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "AviSynth script and AVI file for one video")
include(CPack)
