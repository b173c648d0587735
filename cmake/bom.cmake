# Run by CPack (CPACK_PRE_BUILD_SCRIPTS and CPACK_POST_BUILD_SCRIPTS) on a package build: the bill
# of materials, CycloneDX 1.6 JSON, of what the package's program is made of. Before CPack packs,
# goboard.cdx.json goes into the staging tree beside the README: goboard (its version, licence and
# the SHA-256 of the program as packed, stripped and signed), each library linked into it and, for
# a dynamically linked program, each package of the shared libraries that it loads, with the
# version it was built against, from linked-libraries.cmake (cmake/linked-code.cmake). After,
# <package file>.cdx.json beside each package adds the package's own SHA-256.
#
# Every field comes from the build, so the same build gives the same bytes: the time is
# SOURCE_DATE_EPOCH's, and the serial number a name-based UUID of the rest.
include(${CPACK_GOBOARD_LINKED_LIBRARIES})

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
  string(JSON bom SET "${bom}" metadata component "{\"type\": \"application\", \"bom-ref\": \"goboard\",
    \"name\": \"goboard\", \"version\": ${version},
    \"licenses\": [{\"license\": {\"id\": \"${CPACK_GOBOARD_LICENSE}\"}}],
    \"hashes\": [{\"alg\": \"SHA-256\", \"content\": \"${program_sha256}\"}],
    \"properties\": [{\"name\": \"goboard:program\", \"value\": ${program_path}}]}")
  string(JSON bom SET "${bom}" components "[]")
  set(refs)
  foreach(library IN LISTS linked_libraries)
    purl_version(purl_version "${${library}_source_version}")
    json_string(name "${library}")
    json_string(library_version "${${library}_source_version}")
    json_string(licence "${${library}_licence}")
    json_string(package "${${library}_package} ${${library}_version}")
    set(component "{\"type\": \"library\", \"bom-ref\": ${name}, \"name\": ${name},
      \"version\": ${library_version}, \"scope\": \"required\",
      \"purl\": \"pkg:deb/debian/${library}@${purl_version}?arch=${${library}_arch}\",
      \"licenses\": [{\"expression\": ${licence}}],
      \"properties\": [{\"name\": \"goboard:linked-in\", \"value\": \"${${library}_count} object files\"},
                       {\"name\": \"goboard:debian-package\", \"value\": ${package}}]}")
    if(${library}_notice)
      json_string(notice "${notice_file}")
      string(JSON component SET "${component}" properties 2 "{\"name\": \"goboard:notice\", \"value\": ${notice}}")
    endif()
    add_component("${component}" "${name}")
  endforeach()
  foreach(package IN LISTS loaded_packages)
    purl_version(purl_version "${${package}_version}")
    json_string(name "${package}")
    json_string(package_version "${${package}_version}")
    set(component "{\"type\": \"library\", \"bom-ref\": ${name}, \"name\": ${name},
      \"version\": ${package_version}, \"scope\": \"required\",
      \"purl\": \"pkg:deb/debian/${package}@${purl_version}?arch=${${package}_arch}\",
      \"properties\": [{\"name\": \"goboard:loaded\", \"value\": \"the version built against\"}]}")
    add_component("${component}" "${name}")
  endforeach()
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
