# Imported targets dep::jpeg, dep::pcre2 and dep::xml2 for both builds:
# Debian's packages on Linux, the cross-built static libraries on Windows,
# where the thread layer comes from the same cache.
if(WIN32)
  set(PIXCATCH_DEPS_PREFIX "${CMAKE_SOURCE_DIR}/.cache/deps/i686-w64-mingw32" CACHE PATH
      "Prefix of the cross-built Windows libraries")
  if(NOT EXISTS "${PIXCATCH_DEPS_PREFIX}/.complete")
    message(FATAL_ERROR "Windows libraries missing in ${PIXCATCH_DEPS_PREFIX}: run scripts/setup")
  endif()
  set(_inc "${PIXCATCH_DEPS_PREFIX}/include")
  set(_lib "${PIXCATCH_DEPS_PREFIX}/lib")
  if(NOT EXISTS "${_lib}/libwinpthread.a")
    message(FATAL_ERROR "No Windows 2000 thread layer in ${PIXCATCH_DEPS_PREFIX}: run scripts/setup")
  endif()
  # The compiler links -lpthread on its own; searched here first, that is
  # our Windows 2000 build of winpthreads, not the toolchain's.
  link_directories(BEFORE "${_lib}")
  add_library(dep::jpeg STATIC IMPORTED GLOBAL)
  set_target_properties(dep::jpeg PROPERTIES IMPORTED_LOCATION "${_lib}/libjpeg.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_inc}")
  add_library(dep::pcre2 STATIC IMPORTED GLOBAL)
  set_target_properties(dep::pcre2 PROPERTIES IMPORTED_LOCATION "${_lib}/libpcre2-8.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_inc}" INTERFACE_COMPILE_DEFINITIONS "PCRE2_STATIC;PCRE2_CODE_UNIT_WIDTH=8")
  add_library(dep::xml2 STATIC IMPORTED GLOBAL)
  set_target_properties(dep::xml2 PROPERTIES IMPORTED_LOCATION "${_lib}/libxml2.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_inc}/libxml2" INTERFACE_COMPILE_DEFINITIONS "LIBXML_STATIC"
    INTERFACE_LINK_LIBRARIES "ws2_32;bcrypt")
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PC_JPEG REQUIRED IMPORTED_TARGET GLOBAL libjpeg)
  pkg_check_modules(PC_PCRE2 REQUIRED IMPORTED_TARGET GLOBAL libpcre2-8)
  pkg_check_modules(PC_XML2 REQUIRED IMPORTED_TARGET GLOBAL libxml-2.0)
  add_library(dep::jpeg ALIAS PkgConfig::PC_JPEG)
  add_library(dep::pcre2 INTERFACE IMPORTED GLOBAL)
  target_link_libraries(dep::pcre2 INTERFACE PkgConfig::PC_PCRE2)
  target_compile_definitions(dep::pcre2 INTERFACE PCRE2_CODE_UNIT_WIDTH=8)
  add_library(dep::xml2 ALIAS PkgConfig::PC_XML2)
endif()
