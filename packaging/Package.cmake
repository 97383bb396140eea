# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# The Debian package, built by scripts/package.sh with `cpack -G DEB` from a
# Release build configured for /usr. Depends is computed from the installed
# binaries by dpkg-shlibdeps; fonts-liberation gives the window its metric-
# compatible fonts and libcap2-bin the setcap that postinst runs. Qt's Wayland
# platform plugin is recommended, not required: the window runs without it on
# X11 and, through XWayland, on a Wayland session; with it, natively there.

# The changelog's first entry and the metainfo's first release name the version
# the package is built as: a new version changes all three together.
set(quorvane_debian_dir ${CMAKE_CURRENT_LIST_DIR}/debian)
file(STRINGS ${quorvane_debian_dir}/changelog quorvane_changelog_head LIMIT_COUNT 1)
if(NOT quorvane_changelog_head MATCHES "^quorvane \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog does not begin with version ${PROJECT_VERSION}: ${quorvane_changelog_head}")
endif()
file(READ ${PROJECT_SOURCE_DIR}/data/org.quorvane.quorvane.metainfo.xml quorvane_metainfo)
if(NOT quorvane_metainfo MATCHES "<release version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "data/org.quorvane.quorvane.metainfo.xml names no release ${PROJECT_VERSION}")
endif()

include(GNUInstallDirs)
# Debian's place for them; CMAKE_INSTALL_DOCDIR would use the project's
# capitalised name.
set(quorvane_docdir ${CMAKE_INSTALL_DATADIR}/doc/quorvane)
# Made at configure time, like the manual page, so that an install after
# building only the programs finds it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${quorvane_debian_dir}/changelog ${PROJECT_SOURCE_DIR}/data/org.quorvane.quorvane.metainfo.xml)
execute_process(COMMAND gzip -9n -c ${quorvane_debian_dir}/changelog
                OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${quorvane_debian_dir}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${quorvane_docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "The Quorvane developers <maintainers@users.noreply.c-seed-35146f05.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, libcap2-bin")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${quorvane_debian_dir}/postinst ${quorvane_debian_dir}/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[tell whether the hosts of an IPv4 network answer ping
Quorvane is a small desktop tool that sends ICMP echo requests over IPv4.
It keeps a list of hosts, each an alias and an address (a dotted address
or a host name), pings one typed address three times or every listed host
once, logs each reply or time-out, and shows On or Off beside each host.
The list is a plain text file, PClist.txt, in the working folder.
.
The window runs with the rights of the user who starts it. When the system
grants that user no ICMP socket, a small helper without a window, given
the cap_net_raw capability at installation, sends the echo requests and
hands back only their answers.
.
The command quorvane-ping pings the same list from scripts (result lines,
JSON or OpenMetrics for the node exporter) and exports it as targets for
Prometheus's blackbox exporter or Smokeping.]=])
include(CPack)
