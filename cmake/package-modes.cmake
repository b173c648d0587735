# Run by CPack before it makes the packages from its staging tree. A package must not depend on the
# builder's umask (027 and 077 are common): the directories that CPack makes take their mode from
# it. The installed files have the modes of their install rules: every directory of the staging tree is made drwxr-xr-x.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
               GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
