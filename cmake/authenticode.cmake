# Run by CPack before it packs a ZIP, after package-modes.cmake. Given a code-signing certificate
# as tools/release configures the build with it (-D GOBOARD_AUTHENTICODE_PKCS12=FILE
# -D GOBOARD_AUTHENTICODE_PASSWORD_FILE=FILE, and optionally
# -D GOBOARD_AUTHENTICODE_TIMESTAMP_URL=URL), it signs goboard.exe with Authenticode (SHA-256) as
# the ZIP will hold it: CPack has stripped it by now, and a signature made before the strip would
# not survive it. Its signing time is SOURCE_DATE_EPOCH's (the day of the version's change-log entry),
# so that signing twice with one certificate and key gives the same bytes. Without a certificate it
# does nothing.
if(DEFINED CPACK_PACKAGE_FILES OR NOT CPACK_GOBOARD_AUTHENTICODE_PKCS12)
  return()
endif()
set(sign osslsigncode sign -pkcs12 ${CPACK_GOBOARD_AUTHENTICODE_PKCS12}
    -readpass ${CPACK_GOBOARD_AUTHENTICODE_PASSWORD_FILE} -h sha256
    -n ${CPACK_PACKAGE_NAME} -i ${CPACK_GOBOARD_HOMEPAGE} -time $ENV{SOURCE_DATE_EPOCH})
if(CPACK_GOBOARD_AUTHENTICODE_TIMESTAMP_URL)
  list(APPEND sign -ts ${CPACK_GOBOARD_AUTHENTICODE_TIMESTAMP_URL})
endif()
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*.exe")
if(NOT programs)
  message(FATAL_ERROR "No program to sign in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
  message(STATUS "Signing ${program} with Authenticode")
  execute_process(COMMAND ${sign} -in ${program} -out ${program}.signed
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(RENAME ${program}.signed ${program})
  # osslsigncode writes its file at the umask's mode; the ZIP holds the program's own.
  file(CHMOD ${program} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
endforeach()
