# libsodium, the cryptography library, as Sodium::Sodium: Debian's libsodium-dev through
# pkg-config, or an install of its own (a cross build's, or an unpacked release on Windows) whose
# prefix SODIUM_ROOT names, with include/sodium.h and lib/libsodium.dll.a (or libsodium.a, or
# libsodium.so).
if(SODIUM_ROOT)
  find_path(SODIUM_INCLUDE_DIR sodium.h PATHS "${SODIUM_ROOT}/include" NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH)
  find_library(SODIUM_LIBRARY NAMES sodium libsodium PATHS "${SODIUM_ROOT}/lib" NO_DEFAULT_PATH
               NO_CMAKE_FIND_ROOT_PATH)
  # The DLL that a Windows program runs beside, where there is one.
  find_file(SODIUM_DLL NAMES libsodium-23.dll libsodium-26.dll PATHS "${SODIUM_ROOT}/bin"
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  include(FindPackageHandleStandardArgs)
  find_package_handle_standard_args(Sodium REQUIRED_VARS SODIUM_LIBRARY SODIUM_INCLUDE_DIR)
  if(Sodium_FOUND AND NOT TARGET Sodium::Sodium)
    if(SODIUM_DLL)
      add_library(Sodium::Sodium SHARED IMPORTED)
      set_target_properties(Sodium::Sodium PROPERTIES IMPORTED_IMPLIB "${SODIUM_LIBRARY}"
                                                      IMPORTED_LOCATION "${SODIUM_DLL}")
    else()
      add_library(Sodium::Sodium UNKNOWN IMPORTED)
      set_target_properties(Sodium::Sodium PROPERTIES IMPORTED_LOCATION "${SODIUM_LIBRARY}")
    endif()
    set_target_properties(Sodium::Sodium PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                                                    "${SODIUM_INCLUDE_DIR}")
  endif()
elseif(CMAKE_CROSSCOMPILING)
  # The build machine's own libsodium is no library for the target.
  message(FATAL_ERROR "A cross build needs SODIUM_ROOT: the prefix of a libsodium built for the "
                      "target (scripts/install-windows-deps makes one)")
else()
  find_package(PkgConfig)
  if(PkgConfig_FOUND)
    pkg_check_modules(SODIUM IMPORTED_TARGET libsodium)
  endif()
  include(FindPackageHandleStandardArgs)
  find_package_handle_standard_args(Sodium REQUIRED_VARS SODIUM_LINK_LIBRARIES)
  if(Sodium_FOUND AND NOT TARGET Sodium::Sodium)
    add_library(Sodium::Sodium INTERFACE IMPORTED)
    set_target_properties(Sodium::Sodium PROPERTIES INTERFACE_LINK_LIBRARIES PkgConfig::SODIUM)
  endif()
endif()
