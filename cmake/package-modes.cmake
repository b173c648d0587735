# Run by CPack before it makes the packages from its staging tree and again after, before it sums
# them. A package must not depend on the builder's umask (027 and 077 are common): the directories
# that CPack makes take their mode from it, and so do the temporary files that become the members
# of a Debian package's ar archive. The installed files have the modes of their install rules.
if(NOT DEFINED CPACK_PACKAGE_FILES)
  # Before: every directory of the staging tree drwxr-xr-x.
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
      file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                 GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
else()
  # After: each member of a Debian package -rw-r--r--. An ar archive is "!<arch>\n" and then each
  # member's 60-byte header, which holds its 8-character mode at byte 40 and its 10-character size
  # at byte 48, followed by the member padded to an even length. The mode is written in place.
  set(mode_file ${CPACK_TOPLEVEL_DIRECTORY}/ar-member-mode)
  file(WRITE ${mode_file} "100644  ")
  foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
      continue()
    endif()
    file(SIZE ${package} package_size)
    set(offset 8)
    while(offset LESS package_size)
      file(READ ${package} header OFFSET ${offset} LIMIT 60)
      string(SUBSTRING "${header}" 48 10 member_size)
      string(STRIP "${member_size}" member_size)
      math(EXPR mode_offset "${offset} + 40")
      execute_process(COMMAND dd of=${package} bs=1 seek=${mode_offset} conv=notrunc status=none
                      INPUT_FILE ${mode_file} COMMAND_ERROR_IS_FATAL ANY)
      math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
    endwhile()
  endforeach()
endif()
