# The facts of the source tree that the build, the release tools and the tests share, each read
# here once: the version that project() gives, the change log's entry of it (changelog.cmake) and
# the time of its day, the publisher's facts of packaging/publisher.txt, and the package presets of
# CMakePresets.json. The build includes it after project(); the tools and the tests run it, as
#   cmake -P cmake/facts.cmake                      every fact, one NAME=VALUE a line
#   cmake -D facts=publisher -P cmake/facts.cmake   the publisher's alone
# which tools/shared.sh's goboard_facts and publisher_facts do. CMake is the one program that every
# build machine has, Windows' too, and it reads JSON (string(JSON)) where a shell cannot.
include(${CMAKE_CURRENT_LIST_DIR}/changelog.cmake)
get_filename_component(facts_source_dir ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)

# The version, as the tools read it from project(), which they cannot run: the build stops where
# its own project() gives another, so that the two readings cannot part.
file(STRINGS ${facts_source_dir}/CMakeLists.txt project_line REGEX "^project\\(goboard ")
if(NOT project_line MATCHES "^project\\(goboard VERSION ([0-9]+(\\.[0-9]+)*) ")
  message(FATAL_ERROR "CMakeLists.txt: no line \"project(goboard VERSION X.Y.Z ...)\", of which "
                      "the release tools read the version")
endif()
set(goboard_version ${CMAKE_MATCH_1})
if(DEFINED PROJECT_VERSION AND NOT PROJECT_VERSION STREQUAL goboard_version)
  message(FATAL_ERROR "CMakeLists.txt: the release tools read the version ${goboard_version} of "
                      "its line \"${project_line}\", and project() gives ${PROJECT_VERSION}")
endif()

# The publisher's facts: publisher_facts, the names, and publisher_NAME, each one's value (NAME
# itself is the build's setting, cmake/publisher.cmake).
set(publisher_file ${facts_source_dir}/packaging/publisher.txt)
file(STRINGS ${publisher_file} publisher_lines REGEX "^GOBOARD_[A-Z_]+=")
set(publisher_facts)
foreach(line IN LISTS publisher_lines)
  string(REGEX MATCH "^([A-Z_]+)=(.*)$" line "${line}")
  list(APPEND publisher_facts ${CMAKE_MATCH_1})
  set(publisher_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()

if(NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  return()
endif()

set(lines)
if(NOT facts STREQUAL "publisher")
  # The day of this version's entry and that day's time, which the release's packages are dated
  # by; both empty where the change log has no entry for it (a snapshot).
  read_changelog_entry(${facts_source_dir}/CHANGELOG.md ${goboard_version} OPTIONAL)
  # The package presets, in their file's order: every one that is not hidden (there are no
  # conditions in the file, which cmake --list-presets would weigh).
  file(READ ${facts_source_dir}/CMakePresets.json presets_json)
  string(JSON count LENGTH "${presets_json}" packagePresets)
  math(EXPR last "${count} - 1")
  set(package_presets)
  foreach(index RANGE ${last})
    string(JSON name GET "${presets_json}" packagePresets ${index} name)
    string(JSON hidden ERROR_VARIABLE no_hidden
           GET "${presets_json}" packagePresets ${index} hidden)
    if(NOT hidden)
      list(APPEND package_presets ${name})
    endif()
  endforeach()
  list(JOIN package_presets " " package_presets)
  list(APPEND lines "GOBOARD_VERSION=${goboard_version}" "GOBOARD_RELEASE_DAY=${release_day}"
       "SOURCE_DATE_EPOCH=${release_epoch}" "GOBOARD_PACKAGE_PRESETS=${package_presets}")
endif()
foreach(name IN LISTS publisher_facts)
  list(APPEND lines "${name}=${publisher_${name}}")
endforeach()
# On standard output, which message() does not write to.
list(JOIN lines "\n" lines)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${lines}" COMMAND_ERROR_IS_FATAL ANY)
