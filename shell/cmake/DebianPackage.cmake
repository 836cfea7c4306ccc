# The Debian package of the program (`make package`): CPack's DEB generator over this
# project's install rules. dpkg-shlibdeps computes the library dependencies; the desktop
# database and the icon cache are brought up to date by the triggers of desktop-file-utils
# and of the icon theme, so the package carries no maintainer scripts.
set(ORVANE_PACKAGE_NAME tarnwell-orvane)
set(_package_data "${CMAKE_CURRENT_SOURCE_DIR}/platform/linux/data")
set(_package_docs "${CMAKE_INSTALL_DATADIR}/doc/${ORVANE_PACKAGE_NAME}")

# Debian wants the changelog and the manual page compressed with `gzip -9n`: the best
# compression and no name or time stamp in the header, so the same input gives the same bytes.
function(orvane_gzip_for_package source output)
  add_custom_command(
    OUTPUT "${output}.gz"
    COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${output}"
    COMMAND "${GZIP_PROGRAM}" -9nf "${output}"
    DEPENDS "${source}"
    COMMENT "Compressing ${output} for the package"
    VERBATIM)
endfunction()

# The changelog's newest entry is the release being built: a version raised in project()
# without its entry would ship a package whose changelog tells of another one.
file(STRINGS "${_package_data}/changelog" _changelog_head LIMIT_COUNT 1)
if(NOT _changelog_head MATCHES "^${ORVANE_PACKAGE_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "The newest entry of ${_package_data}/changelog is not for version ${PROJECT_VERSION}: "
                      "${_changelog_head}")
endif()

find_program(GZIP_PROGRAM gzip REQUIRED)
set(_compressed "${CMAKE_CURRENT_BINARY_DIR}/package")
configure_file("${_package_data}/tarnwell-orvane.1.in" "${_compressed}/source/tarnwell-orvane.1" @ONLY)
orvane_gzip_for_package("${_package_data}/changelog" "${_compressed}/changelog")
orvane_gzip_for_package("${_compressed}/source/tarnwell-orvane.1" "${_compressed}/tarnwell-orvane.1")
add_custom_target(orvane_package_docs ALL
  DEPENDS "${_compressed}/changelog.gz" "${_compressed}/tarnwell-orvane.1.gz")
install(FILES "${_package_data}/copyright" "${_compressed}/changelog.gz" DESTINATION "${_package_docs}")
install(FILES "${_compressed}/tarnwell-orvane.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
if(ORVANE_INSTALLER_TYPE STREQUAL "deb")
  install(FILES "${_package_data}/lintian-overrides" DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides"
    RENAME "${ORVANE_PACKAGE_NAME}")
endif()

# The licence notices of the libraries and fonts that the user interface bundles, as its
# production build gathers them (a development build has none).
set(_ui_notices "${ORVANE_UI_DIST}/../3rdpartylicenses.txt")
if(EXISTS "${_ui_notices}")
  orvane_gzip_for_package("${_ui_notices}" "${_compressed}/third-party-notices.txt")
  add_custom_target(orvane_package_notices ALL DEPENDS "${_compressed}/third-party-notices.txt.gz")
  install(FILES "${_compressed}/third-party-notices.txt.gz" DESTINATION "${_package_docs}")
else()
  message(WARNING "${_ui_notices} is missing: the user interface's licence notices are not installed")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${ORVANE_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Tarnwell")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control station of the Tarnwell alerting service")
# CPack puts the summary on the Description line and this text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarnwell Orvane is the desktop client of the Tarnwell alerting service. A
signed-in user sets off prepared quick actions, alarms units for an event,
keeps the event journal, looks up participants and sees the organisation's
units on a map.
.
The program opens links of the tarnwell-orvane: scheme, which carry the
answer of the sign-in back from the web browser.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarnwell Orvane maintainers <orvane@tarnwell.de>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tarnwell.de")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Folders as dpkg expects them (0755), whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/dist")
set(CPACK_OUTPUT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CPackConfig.cmake")
include(CPack)
