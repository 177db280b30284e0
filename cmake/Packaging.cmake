# What an install puts where, and the packages CPack makes from it: a .deb with the service on
# Linux, a zip on Windows. Both take their name and version from the project.

if(WIN32)
  # Everything side by side in one folder, as a Windows user unpacks it.
  install(IMPORTED_RUNTIME_ARTIFACTS SDL2::SDL2 Sodium::Sodium RUNTIME DESTINATION .)
  # A stripping install strips only the project's own targets; the DLLs come with symbols.
  get_filename_component(sodium_dll "${SODIUM_DLL}" NAME)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    foreach(dll SDL2.dll ${sodium_dll})
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${dll}\")
    endforeach()
  endif()")
  set(JOYSTICK_UDP_SDL2_LICENSE "${SDL2_DIR}/../../../LICENSE.txt"
      CACHE FILEPATH "SDL2's licence, shipped beside SDL2.dll")
  if(EXISTS "${JOYSTICK_UDP_SDL2_LICENSE}")
    install(FILES "${JOYSTICK_UDP_SDL2_LICENSE}" DESTINATION . RENAME LICENSE-SDL2.txt)
  endif()
  set(JOYSTICK_UDP_SODIUM_LICENSE "${SODIUM_ROOT}/LICENSE-libsodium.txt"
      CACHE FILEPATH "libsodium's licence, shipped beside its DLL")
  if(EXISTS "${JOYSTICK_UDP_SODIUM_LICENSE}")
    install(FILES "${JOYSTICK_UDP_SODIUM_LICENSE}" DESTINATION . RENAME LICENSE-libsodium.txt)
  endif()
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  install(DIRECTORY docs/ DESTINATION docs FILES_MATCHING PATTERN "*.md" PATTERN "*.svg")
  # The zip's README is the Windows user's, every link of it inside the zip, with the line ends
  # Notepad shows.
  configure_file(packaging/windows/README.md ${PROJECT_BINARY_DIR}/README-zip.md @ONLY
                 NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README-zip.md DESTINATION . RENAME README.md)
  install(FILES packaging/windows/demo.cmd examples/sample-recording.csv
                examples/profile-gamepad-ardupilot.txt examples/profile-hotas.txt DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-win64")
else()
  set(doc share/doc/${PROJECT_NAME})
  # Debian keeps a native package's history as a compressed changelog beside its copyright.
  set(changelog "${PROJECT_BINARY_DIR}/changelog")
  file(WRITE "${changelog}"
       "${PROJECT_NAME} (${PROJECT_VERSION}) stable; urgency=medium\n\n"
       "  * Release ${PROJECT_VERSION}.\n\n"
       " -- the joystick-udp authors <authors@joystick-udp.example>  Thu, 31 Dec 2026 00:00:00 +0000\n")
  set(JOYSTICK_UDP_RELEASE_DATE 2026-12-31)
  execute_process(COMMAND gzip -9nf "${changelog}")
  # The package holds the guides but not the source: its README names the developers' pages,
  # which only the source has, without a link that would lead nowhere.
  file(READ README.md readme)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS README.md)
  string(REGEX REPLACE "\\[(DEVELOPING|ARCHITECTURE)\\.md\\]\\([A-Z]+\\.md\\)"
         "\\1.md (in the source)" readme "${readme}")
  file(WRITE "${PROJECT_BINARY_DIR}/README-package.md" "${readme}")
  install(FILES "${PROJECT_BINARY_DIR}/README-package.md" DESTINATION ${doc} RENAME README.md)
  install(FILES packaging/linux/copyright "${changelog}.gz" DESTINATION ${doc})
  install(FILES examples/sample-recording.csv examples/profile-gamepad-ardupilot.txt
                examples/profile-hotas.txt DESTINATION ${doc}/examples)
  install(DIRECTORY docs/ DESTINATION ${doc}/docs FILES_MATCHING PATTERN "*.md" PATTERN "*.svg")
  # Manual pages, made from the reference pages and compressed as Debian keeps them, where man
  # finds them. Without Python the programs build all the same, with no manual.
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    set(pages)
    foreach(page joystick-udp joystick-udp-monitor joystick-udp-guard)
      set(source "${PROJECT_SOURCE_DIR}/docs/reference/${page}.md")
      set(made "${PROJECT_BINARY_DIR}/man/${page}.1")
      add_custom_command(
        OUTPUT "${made}.gz"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/man"
        COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/scripts/make-reference" man
                "${source}" "${made}" "${PROJECT_VERSION}" "${JOYSTICK_UDP_RELEASE_DATE}"
                "${CMAKE_INSTALL_PREFIX}/${doc}/docs"
        COMMAND gzip -9nf "${made}"
        DEPENDS "${source}" "${PROJECT_SOURCE_DIR}/scripts/make-reference"
        VERBATIM)
      list(APPEND pages "${made}.gz")
    endforeach()
    add_custom_target(manual_pages ALL DEPENDS ${pages})
    install(FILES ${pages} DESTINATION share/man/man1)
  else()
    message(STATUS "No Python 3: the manual pages are not made")
  endif()
  # The package installs to /usr with its settings in /etc; a hand install keeps both under
  # its prefix, and the unit names the paths of the install it belongs to.
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(settings_dir /etc/default)
  else()
    set(settings_dir etc/default)
  endif()
  cmake_path(ABSOLUTE_PATH settings_dir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
             OUTPUT_VARIABLE JOYSTICK_UDP_SETTINGS_FILE)
  set(JOYSTICK_UDP_GUARD_SETTINGS_FILE "${JOYSTICK_UDP_SETTINGS_FILE}/joystick-udp-guard")
  string(APPEND JOYSTICK_UDP_SETTINGS_FILE /joystick-udp)
  cmake_path(ABSOLUTE_PATH JOYSTICK_UDP_BIN_DIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
             OUTPUT_VARIABLE JOYSTICK_UDP_INSTALLED_BIN_DIR)
  foreach(unit joystick-udp joystick-udp-guard)
    configure_file(packaging/linux/${unit}.service.in ${unit}.service @ONLY)
    install(FILES "${PROJECT_BINARY_DIR}/${unit}.service" DESTINATION lib/systemd/system)
    install(FILES packaging/linux/${unit}.default DESTINATION ${settings_dir} RENAME ${unit})
  endforeach()

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The maintainer scripts use deb-systemd-helper, and groupadd for the input group.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "init-system-helpers (>= 1.52), passwd")
  set(maintainer ${PROJECT_SOURCE_DIR}/packaging/linux/debian)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${maintainer}/conffiles ${maintainer}/postinst
      ${maintainer}/prerm ${maintainer}/postrm)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the joystick-udp authors")
set(CPACK_PACKAGE_CONTACT "the joystick-udp authors <authors@joystick-udp.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "game controller state as UDP datagrams")
set(CPACK_PACKAGE_DESCRIPTION
    "joystick-udp samples the first game controller's axes and buttons at a\n"
    "fixed rate and sends each sample as one 48-byte UDP datagram (24 channels,\n"
    "1000..2000) to port 1066 of an IPv4 address, for simulators, robots and\n"
    "vehicle software. The package holds joystick-udp, joystick-udp-monitor\n"
    "(the receiving side's check), joystick-udp-guard (the receiving side's\n"
    "failsafe when the stream stops) and a systemd service for each of the two\n"
    "that run for good.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
include(CPack)
