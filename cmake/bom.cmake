# Run by CPack (CPACK_PRE_BUILD_SCRIPTS and CPACK_POST_BUILD_SCRIPTS) on a package build: the bill
# of materials, CycloneDX 1.6 JSON, of what the package's program is made of. Before CPack packs,
# goboard.cdx.json goes into the staging tree beside the README: goboard (its version, licence and
# the SHA-256 of the program as packed, stripped and signed), each library linked into it, from
# linked-libraries.json (cmake/linked-code.cmake), and apart from those, as external components,
# what the program needs of the system at run time, as the program says it. After,
# <package file>.cdx.json beside each package adds the package's own SHA-256.
#
# Every field comes from the build, so the same build gives the same bytes: the time is
# SOURCE_DATE_EPOCH's, and the serial number a name-based UUID of the rest.
#
# Run by packaging/debian/rules for the Debian package, with the build's CPack settings, in the
# same two steps: after dh_strip into the package's tree, and after dh_builddeb beside the .deb:
#   cmake -D BUILD=<build tree> -D STAGING=<package tree> -P cmake/bom.cmake
#   cmake -D BUILD=<build tree> -D PACKAGE=<.deb> -P cmake/bom.cmake
set(runner CPack)
if(DEFINED BUILD)
  include(${BUILD}/CPackConfig.cmake)
  set(runner packaging/debian/rules)
  set(CPACK_GENERATOR DEB)
  set(CPACK_TOPLEVEL_DIRECTORY ${BUILD})
  if(DEFINED PACKAGE)
    set(CPACK_PACKAGE_FILES ${PACKAGE})
    get_filename_component(CPACK_PACKAGE_DIRECTORY ${PACKAGE} DIRECTORY)
  else()
    set(CPACK_TEMPORARY_DIRECTORY ${STAGING})
  endif()
endif()

# The libraries linked in and the shared libraries loaded, as the build read them from the link map.
file(READ ${CPACK_GOBOARD_LINKED_LIBRARIES} linked)
string(JSON distro GET "${linked}" distro)
set(linked_libraries)
string(JSON count LENGTH "${linked}" libraries)
set(index 0)
while(index LESS count)
  string(JSON library GET "${linked}" libraries ${index} name)
  list(APPEND linked_libraries ${library})
  foreach(fact IN ITEMS package version arch source_version upstream_version count licence notice)
    string(JSON ${library}_${fact} GET "${linked}" libraries ${index} ${fact})
  endforeach()
  math(EXPR index "${index} + 1")
endwhile()
set(loaded_packages)
string(JSON count LENGTH "${linked}" loaded)
set(index 0)
while(index LESS count)
  string(JSON package GET "${linked}" loaded ${index} package)
  list(APPEND loaded_packages ${package})
  foreach(fact IN ITEMS soname version arch source source_version)
    string(JSON ${package}_${fact} GET "${linked}" loaded ${index} ${fact})
  endforeach()
  math(EXPR index "${index} + 1")
endwhile()

# json_string(VARIABLE TEXT): TEXT as a JSON string.
function(json_string variable text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${variable} "\"${text}\"" PARENT_SCOPE)
endfunction()

# purl_version(VARIABLE VERSION): a Debian version in a package URL, its + and : escaped.
function(purl_version variable version)
  string(REPLACE "%" "%25" version "${version}")
  string(REPLACE "+" "%2B" version "${version}")
  string(REPLACE ":" "%3A" version "${version}")
  set(${variable} "${version}" PARENT_SCOPE)
endfunction()

# add_component(COMPONENT REF): COMPONENT appended to the bill's components, and REF to the
# references that goboard depends on.
function(add_component component ref)
  string(JSON count LENGTH "${bom}" components)
  string(JSON bom SET "${bom}" components ${count} "${component}")
  list(APPEND refs "${ref}")
  set(bom "${bom}" PARENT_SCOPE)
  set(refs "${refs}" PARENT_SCOPE)
endfunction()

# with_serial_number(VARIABLE BOM): BOM with its serial number, a UUID named by the rest of it.
function(with_serial_number variable bom)
  string(SHA256 digest "${bom}")
  string(UUID uuid NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8 NAME "${digest}" TYPE SHA1)
  string(TOLOWER "${uuid}" uuid)
  string(JSON bom SET "${bom}" serialNumber "\"urn:uuid:${uuid}\"")
  set(${variable} "${bom}" PARENT_SCOPE)
endfunction()

if(NOT DEFINED CPACK_PACKAGE_FILES)
  # The program and the documents' folder as the package will hold them.
  file(GLOB_RECURSE readmes "${CPACK_TEMPORARY_DIRECTORY}/*README.md")
  list(FILTER readmes INCLUDE REGEX "/README.md$")
  list(SORT readmes COMPARE NATURAL)
  list(GET readmes 0 readme)
  get_filename_component(doc_dir "${readme}" DIRECTORY)
  get_filename_component(program_name "${CPACK_GOBOARD_PROGRAM}" NAME)
  file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*${program_name}")
  list(FILTER programs INCLUDE REGEX "/${program_name}$")
  list(LENGTH programs program_count)
  if(NOT program_count EQUAL 1)
    message(FATAL_ERROR "Not one ${program_name} in ${CPACK_TEMPORARY_DIRECTORY}: ${programs}")
  endif()
  file(SHA256 ${programs} program_sha256)
  # NOTICE's path in the package: in a tarball's or a ZIP's folder, or on the system.
  file(RELATIVE_PATH notice_file "${CPACK_TEMPORARY_DIRECTORY}" "${doc_dir}/NOTICE")
  if(NOT CPACK_GENERATOR MATCHES "ZIP|TGZ")
    set(notice_file "/${notice_file}")
  endif()

  string(TIMESTAMP now "%Y-%m-%dT%H:%M:%SZ" UTC) # SOURCE_DATE_EPOCH's, which CPack's environment sets
  json_string(version "${CPACK_PACKAGE_VERSION}")
  json_string(program_path "${CPACK_GOBOARD_PROGRAM}")
  set(bom [[{"bomFormat": "CycloneDX", "specVersion": "1.6", "version": 1}]])
  string(JSON bom SET "${bom}" metadata "{}")
  string(JSON bom SET "${bom}" metadata timestamp "\"${now}\"")
  # The supplier: the publisher whose contact the packages give ("NAME <ADDRESS>").
  string(REGEX MATCH "^([^<]*[^< ]) *<([^>]+)>$" contact "${CPACK_PACKAGE_CONTACT}")
  if(NOT contact)
    message(FATAL_ERROR "CPACK_PACKAGE_CONTACT is not NAME <ADDRESS>: ${CPACK_PACKAGE_CONTACT}")
  endif()
  json_string(supplier "${CMAKE_MATCH_1}")
  json_string(supplier_email "${CMAKE_MATCH_2}")
  json_string(cmake_version "${CMAKE_VERSION}")
  string(JSON bom SET "${bom}" metadata tools "{\"components\": [{\"type\": \"application\",
    \"name\": \"CMake\", \"version\": ${cmake_version},
    \"description\": \"goboard's cmake/bom.cmake, run by ${runner}\"}]}")
  string(JSON bom SET "${bom}" metadata supplier "{\"name\": ${supplier},
    \"contact\": [{\"name\": ${supplier}, \"email\": ${supplier_email}}]}")
  purl_version(own_version "${CPACK_PACKAGE_VERSION}")
  string(JSON bom SET "${bom}" metadata component "{\"type\": \"application\", \"bom-ref\": \"goboard\",
    \"name\": \"goboard\", \"version\": ${version}, \"purl\": \"pkg:generic/goboard@${own_version}\",
    \"supplier\": {\"name\": ${supplier}},
    \"licenses\": [{\"license\": {\"id\": \"${CPACK_GOBOARD_LICENSE}\"}}],
    \"hashes\": [{\"alg\": \"SHA-256\", \"content\": \"${program_sha256}\"}],
    \"properties\": [{\"name\": \"goboard:program\", \"value\": ${program_path}}]}")
  string(JSON bom SET "${bom}" components "[]")
  set(refs)
  # Each library linked in: its upstream name as its Debian source package names it, the binary
  # package whose files the link read as its package URL, and that source package as its ancestor.
  foreach(library IN LISTS linked_libraries)
    purl_version(binary_version "${${library}_version}")
    purl_version(source_version "${${library}_source_version}")
    string(REGEX REPLACE ":.*" "" binary "${${library}_package}") # libc6-dev:arm64 as libc6-dev
    json_string(name "${library}")
    json_string(library_version "${${library}_upstream_version}")
    json_string(licence "${${library}_licence}")
    json_string(debian_source "${library} ${${library}_source_version}")
    set(component "{\"type\": \"library\", \"bom-ref\": ${name}, \"name\": ${name},
      \"version\": ${library_version}, \"scope\": \"required\",
      \"purl\": \"pkg:deb/debian/${binary}@${binary_version}?arch=${${library}_arch}&distro=${distro}\",
      \"licenses\": [{\"expression\": ${licence}}],
      \"pedigree\": {\"ancestors\": [{\"type\": \"library\", \"name\": ${name},
        \"version\": \"${${library}_source_version}\",
        \"purl\": \"pkg:deb/debian/${library}@${source_version}?arch=source&distro=${distro}\"}]},
      \"properties\": [{\"name\": \"goboard:linked-in\", \"value\": \"${${library}_count} object files\"},
                       {\"name\": \"goboard:debian-source\", \"value\": ${debian_source}}]}")
    if(${library}_notice)
      json_string(notice "${notice_file}")
      string(JSON component SET "${component}" properties 2 "{\"name\": \"goboard:notice\", \"value\": ${notice}}")
    endif()
    add_component("${component}" "${name}")
  endforeach()
  # What the program needs at run time, which the system provides, as the program
  # itself says: the DLLs that a Windows program imports; the C library's symbol versions that a
  # Linux one requires, by the Debian package that holds the library on a Debian system (a DEB's
  # dependency), or by the library's name alone for an RPM, whose distributions name it their own way.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${CPACK_GOBOARD_OBJDUMP} -p ${programs}
                  OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
  if(CPACK_GOBOARD_PROGRAM MATCHES "\\.exe$")
    string(REGEX MATCHALL "\n[ \t]*DLL Name: [^\n]+" dlls "${headers}")
    if(NOT dlls)
      message(FATAL_ERROR "${programs}: objdump names no DLL that it imports")
    endif()
    foreach(dll IN LISTS dlls)
      string(REGEX REPLACE ".*DLL Name: " "" dll "${dll}")
      json_string(name "${dll}")
      add_component("{\"type\": \"library\", \"bom-ref\": ${name}, \"name\": ${name},
        \"scope\": \"required\",
        \"properties\": [{\"name\": \"goboard:run-time\", \"value\": \"a DLL that goboard.exe imports\"}]}"
        "${name}")
    endforeach()
  else()
    # Each shared library that the program names (NEEDED) must be one whose package the link map
    # gave, or the bill would leave it out.
    string(REGEX MATCHALL "\n[ \t]*NEEDED[ \t]+[^\n]+" needed "${headers}")
    set(sonames)
    foreach(package IN LISTS loaded_packages)
      list(APPEND sonames "${${package}_soname}")
    endforeach()
    foreach(library IN LISTS needed)
      string(REGEX REPLACE ".*NEEDED[ \t]+" "" library "${library}")
      list(FIND sonames "${library}" found) # IN_LIST's policy is not set in CPack's scripts
      if(found EQUAL -1)
        message(FATAL_ERROR "${programs} needs ${library}, and the link map names no package of it "
                            "(${CPACK_GOBOARD_LINKED_LIBRARIES}: ${sonames})")
      endif()
    endforeach()
    # The highest GLIBC_ version that a library's references require: the least it needs.
    foreach(package IN LISTS loaded_packages)
      string(REGEX MATCH "required from ${${package}_soname}:\n([ \t]+0x[^\n]+\n)+" needs "${headers}")
      string(REGEX MATCHALL "GLIBC_[0-9.]+" needs "${needs}")
      if(NOT needs)
        message(FATAL_ERROR "${programs}: objdump shows no symbol version that it needs of "
                            "${${package}_soname}, which it loads")
      endif()
      list(TRANSFORM needs REPLACE "^GLIBC_" "")
      list(SORT needs COMPARE NATURAL ORDER DESCENDING)
      list(GET needs 0 least)
      string(REGEX REPLACE ":.*" "" binary "${package}")
      if(CPACK_GENERATOR STREQUAL "RPM")
        json_string(name "${${package}_soname}")
        set(component "{\"type\": \"library\", \"bom-ref\": ${name}, \"name\": ${name},
          \"scope\": \"required\",
          \"properties\": [{\"name\": \"goboard:run-time\", \"value\": \"GLIBC_${least}\"}]}")
      else()
        json_string(name "${binary}")
        set(component "{\"type\": \"library\", \"bom-ref\": ${name}, \"name\": ${name},
          \"scope\": \"required\",
          \"purl\": \"pkg:deb/debian/${binary}?arch=${${package}_arch}&distro=${distro}\",
          \"properties\": [{\"name\": \"goboard:run-time\", \"value\": \"GLIBC_${least}\"},
                           {\"name\": \"goboard:version-range\", \"value\": \"vers:deb/>=${least}\"}]}")
      endif()
      add_component("${component}" "${name}")
    endforeach()
  endif()
  list(JOIN refs ", " refs)
  string(JSON bom SET "${bom}" dependencies "[{\"ref\": \"goboard\", \"dependsOn\": [${refs}]}]")
  with_serial_number(bom "${bom}")
  file(WRITE ${doc_dir}/goboard.cdx.json "${bom}\n")
  file(CHMOD ${doc_dir}/goboard.cdx.json PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  # For the step after, which reads it back.
  file(WRITE ${CPACK_TOPLEVEL_DIRECTORY}/goboard.cdx.json "${bom}\n")
else()
  file(READ ${CPACK_TOPLEVEL_DIRECTORY}/goboard.cdx.json bom)
  foreach(package IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(name_only "${package}" NAME)
    file(SHA256 "${package}" package_sha256)
    json_string(name "${name_only}")
    string(JSON bom SET "${bom}" metadata component externalReferences
           "[{\"type\": \"distribution\", \"url\": ${name},
              \"hashes\": [{\"alg\": \"SHA-256\", \"content\": \"${package_sha256}\"}]}]")
    with_serial_number(package_bom "${bom}")
    # CPack copies the package from its own folder into this one after this step.
    file(WRITE "${CPACK_PACKAGE_DIRECTORY}/${name_only}.cdx.json" "${package_bom}\n")
  endforeach()
endif()
