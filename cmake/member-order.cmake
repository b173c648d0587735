# Run by CPack after it makes a tarball or a ZIP, before the bill of materials and CPack's .sha256
# sum it: the members in the order of their names (sort-members.py), whatever order the file
# system lists the staging tree in.
find_program(python3 python3 REQUIRED)
execute_process(COMMAND ${python3} ${CMAKE_CURRENT_LIST_DIR}/sort-members.py ${CPACK_PACKAGE_FILES}
                COMMAND_ERROR_IS_FATAL ANY)
