# read_changelog_entry(FILE VERSION [OPTIONAL]): reads VERSION's entry of the change log FILE,
# which begins with the heading "## VERSION (YYYY-MM-DD)" and ends at the next "## " heading, and
# whose body is a list of items: each item's first line begins with "- ", its further lines with
# two spaces, and blank lines may stand between them; no list is nested in an item. Anything else
# stops the configure with a message that names the line. Sets in the caller's scope:
#   release_day    the heading's day, YYYY-MM-DD
#   release_epoch  that day at 00:00 UTC, in seconds since 1970
#   release_items  the body with blank lines left out, one line of the entry per line
# With OPTIONAL, a FILE without VERSION's entry sets them all empty.
function(read_changelog_entry file version)
  cmake_parse_arguments(PARSE_ARGV 2 arg OPTIONAL "" "")
  file(READ ${file} text)
  string(REPLACE "." "\\." version_pattern ${version})
  set(line_number 0)
  set(in_entry FALSE)
  set(items "")
  while(NOT text STREQUAL "")
    # One line at a time: a CMake list would split the lines at their semicolons.
    string(FIND "${text}" "\n" line_end)
    if(line_end EQUAL -1)
      set(line "${text}")
      set(text "")
    else()
      string(SUBSTRING "${text}" 0 ${line_end} line)
      math(EXPR line_end "${line_end} + 1")
      string(SUBSTRING "${text}" ${line_end} -1 text)
    endif()
    math(EXPR line_number "${line_number} + 1")
    string(REGEX REPLACE "\r$" "" line "${line}")
    set(where "${file} line ${line_number}")

    if(line MATCHES "^## ")
      if(in_entry)
        break()
      endif()
      if(line MATCHES "^## ${version_pattern}([^0-9.]|$)")
        set(day_pattern "([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])")
        if(NOT line MATCHES "^## ${version_pattern} \\(${day_pattern}\\)$")
          message(FATAL_ERROR "${where}: the heading of ${version}'s entry is not "
                              "\"## ${version} (YYYY-MM-DD)\": ${line}")
        endif()
        set(year ${CMAKE_MATCH_1})
        set(month ${CMAKE_MATCH_2})
        set(day ${CMAKE_MATCH_3})
        set(in_entry TRUE)
        set(heading "${where}")
      endif()
    elseif(in_entry)
      # A list in an item: Markdown shows it as a list, the Debian change log and the RPM's
      # %changelog would run it into the item's text.
      if(line MATCHES "^ +([-*+]|[0-9]+[.)])( |$)")
        message(FATAL_ERROR "${where}: a list nested in an item of ${version}'s entry, which the "
                            "packages' change logs cannot hold (write it as items or as prose): "
                            "${line}")
      elseif(line MATCHES "^- [^ ]" OR (line MATCHES "^  [^ ]" AND NOT items STREQUAL ""))
        string(APPEND items "${line}\n")
      elseif(NOT line STREQUAL "")
        message(FATAL_ERROR "${where}: not an item of ${version}'s entry (an item begins with "
                            "\"- \" and goes on in lines that begin with two spaces): ${line}")
      endif()
    endif()
  endwhile()
  if(NOT in_entry AND arg_OPTIONAL)
    foreach(result release_day release_epoch release_items)
      set(${result} "" PARENT_SCOPE)
    endforeach()
    return()
  elseif(NOT in_entry)
    message(FATAL_ERROR
            "${file}: no entry for ${version}, with the heading \"## ${version} (YYYY-MM-DD)\"")
  endif()
  if(items STREQUAL "")
    message(FATAL_ERROR "${heading}: ${version}'s entry has no items")
  endif()

  # The day's number since 1970-01-01, by the civil calendar (the algorithm of Howard Hinnant's
  # "days_from_civil"): years start in March, so that the leap day comes last. Counted here,
  # since CMake parses no dates (string(TIMESTAMP) only writes them), and Windows has no date -d.
  set(release_day ${year}-${month}-${day})
  if(month GREATER 2)
    math(EXPR march_month "${month} - 3")
  else()
    math(EXPR march_month "${month} + 9")
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${march_month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
       "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")

  math(EXPR epoch "${days} * 86400")
  # A day that the calendar does not have, such as 2026-02-31, counts as another (2026-03-03): the
  # day is sound only if CMake's own calendar gives it back from that time.
  time_at(day_again ${epoch} "%Y-%m-%d")
  if(NOT day_again STREQUAL release_day)
    message(FATAL_ERROR "${heading}: ${release_day}, the day of ${version}, is not in the calendar")
  endif()
  set(release_day ${release_day} PARENT_SCOPE)
  set(release_epoch ${epoch} PARENT_SCOPE)
  string(STRIP "${items}" items)
  set(release_items "${items}" PARENT_SCOPE)
endfunction()

# time_at(OUT EPOCH FORMAT): the time EPOCH seconds after 1970-01-01 00:00 UTC, in UTC and in the
# FORMAT of string(TIMESTAMP), which gives only the time of SOURCE_DATE_EPOCH; the environment's
# SOURCE_DATE_EPOCH, or its absence, is given back as it was.
function(time_at out epoch format)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(caller_epoch $ENV{SOURCE_DATE_EPOCH})
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  string(TIMESTAMP time "${format}" UTC)
  if(DEFINED caller_epoch)
    set(ENV{SOURCE_DATE_EPOCH} ${caller_epoch})
  else()
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
  set(${out} "${time}" PARENT_SCOPE)
endfunction()

# cmake -D CHANGELOG=FILE -D VERSION=VERSION -D MAINTAINER="NAME <ADDRESS>" -D OUTPUT=FILE
#       -P cmake/changelog.cmake
# writes OUTPUT, the Debian change log of VERSION, which dpkg-buildpackage reads as debian/changelog:
# the entry's items as its changes, signed by MAINTAINER on the entry's day, which dates the package.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  foreach(setting IN ITEMS CHANGELOG VERSION MAINTAINER OUTPUT)
    if("${${setting}}" STREQUAL "")
      message(FATAL_ERROR "cmake/changelog.cmake: no -D ${setting}=...")
    endif()
  endforeach()
  read_changelog_entry(${CHANGELOG} ${VERSION})
  string(REPLACE "\n  " "\n    " changes "${release_items}")
  string(REGEX REPLACE "(^|\n)- " "\\1  * " changes "${changes}")
  time_at(signed ${release_epoch} "%a, %d %b %Y %H:%M:%S +0000")
  file(WRITE ${OUTPUT}
       "goboard (${VERSION}) unstable; urgency=medium\n\n${changes}\n\n -- ${MAINTAINER}  ${signed}\n")
endif()
