# The flags of a Debian package build, for the RPMs, which are built on Debian (dh gives the Debian
# packages the same): every hardening feature (PIE, fortified functions, stack protector, full RELRO with
# immediate binding) as dpkg-buildflags gives them for the architecture that the compiler builds
# for. Sets debian_architecture, that architecture's Debian name (amd64, arm64).

# They come from dpkg-dev, which an RPM system has not: there, build from packaging/goboard.spec.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
find_program(DPKG_ARCHITECTURE dpkg-architecture)
if(NOT DPKG_BUILDFLAGS OR NOT DPKG_ARCHITECTURE)
  message(FATAL_ERROR "GOBOARD_PACKAGE=rpm builds the project's RPMs on Debian, with "
                      "the flags of dpkg-buildflags, which is not here (apt-get install dpkg-dev). "
                      "On Fedora, openSUSE or a build service, build the RPM from "
                      "packaging/goboard.spec, which takes the system's own flags.")
endif()

# The Debian architecture that the compiler builds for (amd64, or arm64 for a cross build), from
# the GNU system type that it names.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                OUTPUT_VARIABLE gnu_type OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${DPKG_ARCHITECTURE} -t ${gnu_type} -q DEB_HOST_ARCH
                OUTPUT_VARIABLE debian_architecture OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                COMMAND_ERROR_IS_FATAL ANY)

foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  # dpkg-buildflags maps the directory it runs in out of the debug information.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_HOST_ARCH=${debian_architecture}
            DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(debian_${kind} UNIX_COMMAND "${flags}")
endforeach()
target_compile_options(goboard PRIVATE ${debian_CPPFLAGS} ${debian_CXXFLAGS})
target_link_options(goboard PRIVATE ${debian_LDFLAGS})
