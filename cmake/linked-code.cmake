# Run after goboard's link (cmake -P): reads its link map member by member against
# cmake/linked-code.tsv and writes, into OUTPUT_DIR, what the package's NOTICE (cmake/notices.cmake),
# its bill of materials (cmake/bom.cmake), the checks and tools/release read of what is linked in:
#   - linked-members.tsv: a row for each archive member and object file linked in, with the columns
#     that its first line names: the member (the file's real path, then the member in brackets),
#     the sources, licence and notices of its row of the table, the Debian source package and
#     version of the file, its binary package, version and architecture, and the source package and
#     version whose code it is (GCC's own for a cross or wrapper build of GCC's runtime);
#   - linked-libraries.json: each library linked in, by the Debian source package that it came
#     from, with its members' count, their licences joined into one expression and whether a notice
#     names it; the shared libraries that the program loads, by their packages; the distribution.
# A member that the table does not list stops the build, naming it. Only this script asks dpkg
# which package holds a file.
#
#   cmake -D MAP=goboard.map -D TABLE=linked-code.tsv -D COMPILER=PATH -D OUTPUT_DIR=DIR
#         -P linked-code.cmake
# COMPILER is the one that linked, whose own version names GCC's runtime in the bill.
cmake_minimum_required(VERSION 3.25)

# The table: an exact key's row by key, and the keys with a * as regular expressions.
file(STRINGS ${TABLE} table_lines REGEX "^[^#]")
set(row_count 0)
set(pattern_rows)
foreach(line IN LISTS table_lines)
  string(REPLACE "\t" ";" fields "${line}")
  list(LENGTH fields field_count)
  if(NOT field_count EQUAL 5)
    message(FATAL_ERROR "${TABLE}: not 5 tab-separated fields: ${line}")
  endif()
  list(GET fields 0 key)
  set(row_${row_count} "${fields}")
  if(key MATCHES "\\*")
    string(REGEX REPLACE "([][.()+^$])" "\\\\\\1" pattern "${key}")
    string(REPLACE "*" ".*" pattern "${pattern}")
    list(APPEND pattern_rows "${row_count}")
    set(pattern_${row_count} "^${pattern}$")
  else()
    set("key_${key}" ${row_count})
  endif()
  math(EXPR row_count "${row_count} + 1")
endforeach()

# The map's first part names each archive member that the link took, as PATH(MEMBER) at the start
# of a line; its script part names each object file loaded whole (LOAD PATH.o). The program's own
# objects have relative paths.
file(READ ${MAP} map)
string(FIND "${map}" "\nLinker script and memory map" script_start)
if(script_start EQUAL -1)
  message(FATAL_ERROR "${MAP}: no \"Linker script and memory map\": not a link map as ld writes it in "
                      "the C locale")
endif()
string(SUBSTRING "${map}" 0 ${script_start} members_part)
string(REGEX MATCHALL "(^|\n)[^ \t\n(]+\\([^ \t\n)]+\\)" items "${members_part}")
file(STRINGS ${MAP} loads REGEX "^LOAD [^ \t]+\\.o$")
list(APPEND items ${loads})
# The shared libraries kept by --as-needed, which the program loads.
string(REGEX MATCH "\nAs-needed library included[^\n]*\n\n([^\n]+\n)+" as_needed "${map}")
string(REGEX MATCHALL "\n[^ \t\n]+\\.so\\.[0-9]+ " loaded "${as_needed}")

# package_of(PREFIX PATH): the Debian package that holds PATH, its version and architecture, and the
# source package and version that it is built from, as PREFIX_package and so on.
# dpkg knows a shared library in /lib by that path, which /usr/lib is on a merged-/usr system.
function(package_of prefix path)
  string(REGEX REPLACE "^/usr(/lib)" "\\1" unmerged "${path}")
  foreach(candidate IN ITEMS "${path}" "${unmerged}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C dpkg-query --search "${candidate}"
                    OUTPUT_VARIABLE owner ERROR_QUIET
                    RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0)
      break()
    endif()
  endforeach()
  if(NOT status EQUAL 0 OR NOT owner MATCHES "^([^:, ]+)(:[a-z0-9]+)?: ")
    message(FATAL_ERROR "goboard links ${path}, and dpkg-query finds no Debian package that "
                        "holds it")
  endif()
  set(package ${CMAKE_MATCH_1}${CMAKE_MATCH_2})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C dpkg-query --show
                          "--showformat=\${Package};\${Version};\${Architecture};\${source:Package};\${source:Version};\${Built-Using}"
                          ${package}
                  OUTPUT_VARIABLE facts COMMAND_ERROR_IS_FATAL ANY)
  list(GET facts 0 name)
  list(GET facts 1 version)
  list(GET facts 2 arch)
  list(GET facts 3 source)
  list(GET facts 4 source_version)
  list(GET facts 5 built_using)
  set(${prefix}_package ${name} PARENT_SCOPE)
  set(${prefix}_version ${version} PARENT_SCOPE)
  set(${prefix}_arch ${arch} PARENT_SCOPE)
  set(${prefix}_source ${source} PARENT_SCOPE)
  set(${prefix}_source_version ${source_version} PARENT_SCOPE)
  # The code of a cross or wrapper build of GCC is GCC's, of the gcc-N source that it names.
  set(code "${source};${source_version}")
  if(source MATCHES "^gcc-" AND NOT source MATCHES "^gcc-[0-9]+$")
    string(REGEX MATCHALL "(^|, )gcc-[0-9]+ \\(= [^)]+\\)" gcc "${built_using}")
    list(LENGTH gcc gcc_count)
    if(NOT gcc_count EQUAL 1)
      message(FATAL_ERROR "${path}: ${name} is built from ${source}, and its Built-Using names no "
                          "one GCC source (${built_using})")
    endif()
    string(REGEX REPLACE "^(, )?(gcc-[0-9]+) \\(= ([^)]+)\\)$" "\\2;\\3" code "${gcc}")
  endif()
  set(${prefix}_code "${code}" PARENT_SCOPE)
endfunction()

set(unknown)
set(libraries)
string(CONCAT listing "# member\tsources\tlicence\tnotices\tsource package\tsource version\tpackage\tversion\t"
                     "architecture\tcode source\tcode version\n")
foreach(item IN LISTS items)
  string(STRIP "${item}" item)
  string(REGEX REPLACE "^LOAD " "" item "${item}")
  if(NOT item MATCHES "^(/[^(]+)(\\(.*\\))?$")
    continue() # one of the program's own objects
  endif()
  set(file "${CMAKE_MATCH_1}")
  set(member "${CMAKE_MATCH_2}")
  file(REAL_PATH "${file}" file)
  get_filename_component(name "${file}" NAME)
  get_filename_component(dir "${file}" DIRECTORY)
  get_filename_component(dir "${dir}" NAME)
  # The row of the longest key that matches the path's end: its folder and name, or its name.
  set(row "")
  foreach(key IN ITEMS "${dir}/${name}${member}" "${name}${member}")
    if(DEFINED "key_${key}")
      set(row ${key_${key}})
      break()
    endif()
    foreach(pattern_row IN LISTS pattern_rows)
      if(key MATCHES "${pattern_${pattern_row}}")
        set(row ${pattern_row})
        break()
      endif()
    endforeach()
    if(NOT row STREQUAL "")
      break()
    endif()
  endforeach()
  if(row STREQUAL "")
    list(APPEND unknown "${file}${member}")
    continue()
  endif()
  # The library, by the Debian source package of the file that it came from.
  string(MAKE_C_IDENTIFIER "${file}" file_id)
  if(NOT DEFINED owner_of_${file_id})
    package_of(f "${file}")
    list(JOIN f_code "\t" code)
    set(owner_of_${file_id} "${f_source}\t${f_source_version}\t${f_package}\t${f_version}\t${f_arch}\t${code}")
    set(source_of_${file_id} ${f_source})
    if(NOT f_source IN_LIST libraries)
      list(APPEND libraries ${f_source})
      foreach(fact IN ITEMS package version arch source_version code)
        set(${f_source}_${fact} ${f_${fact}})
      endforeach()
      set(${f_source}_licences)
      set(${f_source}_count 0)
      set(${f_source}_notice false)
    endif()
  endif()
  set(library ${source_of_${file_id}})
  list(GET row_${row} 2 source)
  list(GET row_${row} 3 licence)
  list(GET row_${row} 4 row_notices)
  string(APPEND listing "${file}${member}\t${source}\t${licence}\t${row_notices}\t${owner_of_${file_id}}\n")
  math(EXPR ${library}_count "${${library}_count} + 1")
  # The row's licence, an expression of terms joined by AND, term by term.
  string(REPLACE " AND " ";" terms "${licence}")
  foreach(term IN LISTS terms)
    if(NOT term IN_LIST ${library}_licences)
      list(APPEND ${library}_licences "${term}")
    endif()
  endforeach()
  if(NOT row_notices STREQUAL "-")
    set(${library}_notice true)
  endif()
endforeach()
if(unknown)
  list(JOIN unknown "\n  " unknown)
  message(FATAL_ERROR "goboard links these, which ${TABLE} does not list with their library, "
                      "licence and notice:\n  ${unknown}")
endif()
file(WRITE ${OUTPUT_DIR}/linked-members.tsv "${listing}")

# The libraries for the bill of materials, each with its licences joined into one expression. The
# package URLs name the distribution as os-release does (debian-12).
file(STRINGS /etc/os-release os_release REGEX "^(ID|VERSION_ID)=")
set(distro_id "")
set(distro_version "")
foreach(line IN LISTS os_release)
  if(line MATCHES "^ID=\"?([^\"]*)\"?$")
    set(distro_id "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^VERSION_ID=\"?([^\"]*)\"?$")
    set(distro_version "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT distro_id STREQUAL "debian" OR distro_version STREQUAL "")
  message(FATAL_ERROR "/etc/os-release: not Debian with a VERSION_ID, whose packages the bill names")
endif()
# GCC's runtime by GCC's own version: its Debian source packages (gcc-mingw-w64, gcc-12-cross)
# number their packaging, not GCC.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${COMPILER} -dumpfullversion
                OUTPUT_VARIABLE compiler_version OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(facts "{\"distro\": \"${distro_id}-${distro_version}\", \"libraries\": [], \"loaded\": []}")
set(index 0)
foreach(library IN LISTS libraries)
  list(SORT ${library}_licences)
  set(expression "")
  list(LENGTH ${library}_licences n)
  foreach(licence IN LISTS ${library}_licences)
    if(n GREATER 1 AND licence MATCHES " ")
      set(licence "(${licence})")
    endif()
    if(expression STREQUAL "")
      set(expression "${licence}")
    else()
      string(APPEND expression " AND ${licence}")
    endif()
  endforeach()
  set(upstream_version "${${library}_source_version}")
  if(library MATCHES "^gcc-")
    # -dumpfullversion of Debian's MinGW-w64 compilers says 12-posix: then GCC's that it is built of.
    set(upstream_version "${compiler_version}")
    if(NOT compiler_version MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
      list(GET ${library}_code 1 code_version)
      string(REGEX REPLACE "-[^-]*$" "" upstream_version "${code_version}")
    endif()
    if(NOT upstream_version MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
      message(FATAL_ERROR "${COMPILER}: no GCC version of the form N.N.N for ${library}: "
                          "-dumpfullversion says ${compiler_version}")
    endif()
  endif()
  string(JSON facts SET "${facts}" libraries ${index} "{\"name\": \"${library}\",
    \"package\": \"${${library}_package}\", \"version\": \"${${library}_version}\",
    \"arch\": \"${${library}_arch}\", \"source_version\": \"${${library}_source_version}\",
    \"upstream_version\": \"${upstream_version}\", \"count\": ${${library}_count},
    \"licence\": \"${expression}\", \"notice\": ${${library}_notice}}")
  math(EXPR index "${index} + 1")
endforeach()
# The shared libraries that the program loads, by the files that the link read.
set(index 0)
foreach(library IN LISTS loaded)
  string(STRIP "${library}" library)
  string(REGEX MATCH "\nLOAD (/[^\n]*/${library})\n" load "${map}")
  if(NOT load)
    message(FATAL_ERROR "${MAP}: the program loads ${library}, and the link read no file of it")
  endif()
  file(REAL_PATH "${CMAKE_MATCH_1}" path)
  package_of(l "${path}")
  string(JSON facts SET "${facts}" loaded ${index} "{\"package\": \"${l_package}\",
    \"soname\": \"${library}\", \"version\": \"${l_version}\", \"arch\": \"${l_arch}\",
    \"source\": \"${l_source}\", \"source_version\": \"${l_source_version}\"}")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT_DIR}/linked-libraries.json "${facts}\n")
