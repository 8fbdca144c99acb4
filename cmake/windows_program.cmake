# The Windows program: Vidbinder.exe with its version resource and manifest.
enable_language(RC)

# Reproducible: no link time in the PE header. (Every program links
# statically: see the toolchain file.)
if(MINGW)
  add_link_options(-Wl,--no-insert-timestamp)
endif()

# Version numbers come from project() alone.
set(vidbinder_description "AviSynth script and AVI file for one video")
set(vidbinder_version_commas
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(vidbinder_file_version
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(vidbinder_manifest ${CMAKE_CURRENT_BINARY_DIR}/Vidbinder.exe.manifest)
configure_file(packaging/windows/vidbinder.manifest.in ${vidbinder_manifest} @ONLY)
configure_file(packaging/windows/vidbinder.rc.in ${CMAKE_CURRENT_BINARY_DIR}/vidbinder.rc @ONLY)

# A GUI-subsystem program: no console window opens when it starts.
add_executable(vidbinder WIN32 app/main_win32.cpp ${CMAKE_CURRENT_BINARY_DIR}/vidbinder.rc)
set_target_properties(vidbinder PROPERTIES OUTPUT_NAME Vidbinder)
target_link_libraries(vidbinder PRIVATE vidbinder_program)
target_link_options(vidbinder PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)  # no symbols
# The resource compiler does not see the manifest as a dependency by itself.
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/vidbinder.rc APPEND PROPERTY
             OBJECT_DEPENDS ${vidbinder_manifest})
