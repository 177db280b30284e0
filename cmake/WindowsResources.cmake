# Each Windows program's version resource and manifest, made from packaging/windows/: what the
# Properties dialog shows of it, and what Windows' loader reads (see program.manifest.in).
function(joystick_udp_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(JOYSTICK_UDP_PROGRAM ${target})
  set(JOYSTICK_UDP_DESCRIPTION "${description}")
  set(JOYSTICK_UDP_VERSION_COMMAS
      "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(JOYSTICK_UDP_VERSION_DOTS
      "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(JOYSTICK_UDP_MANIFEST "${PROJECT_BINARY_DIR}/resources/${target}.manifest")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in
                 ${JOYSTICK_UDP_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in
                 ${PROJECT_BINARY_DIR}/resources/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/resources/${target}.rc)
endfunction()
