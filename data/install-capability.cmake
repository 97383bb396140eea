# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Run at install time: gives the echo helper the raw-socket capability, as
# permitted only (+p): the helper raises it for the one socket() call and
# drops it for good. The window's program gets no capability at all: Qt reads
# plugins, styles and fonts from the user's environment. Never setuid.
# QUORVANE_HELPER_DIR (relative to the prefix, or absolute) is set by the
# install step that includes this script.
if(IS_ABSOLUTE "${QUORVANE_HELPER_DIR}")
  set(helper "$ENV{DESTDIR}${QUORVANE_HELPER_DIR}/quorvane-icmp-helper")
else()
  set(helper "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${QUORVANE_HELPER_DIR}/quorvane-icmp-helper")
endif()
set(program "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/quorvane")

find_program(SETCAP setcap PATHS /usr/sbin /sbin)
if(NOT SETCAP)
  message(WARNING "setcap not found: ${helper} gets no cap_net_raw. Install libcap2-bin and run: sudo setcap cap_net_raw+p ${helper}")
  return()
endif()

# An earlier install may have left a capability on the window's program, and
# an unchanged file is not copied again: take it away.
find_program(GETCAP getcap PATHS /usr/sbin /sbin)
if(GETCAP AND EXISTS "${program}")
  execute_process(COMMAND ${GETCAP} "${program}" OUTPUT_VARIABLE held OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(held)
    execute_process(COMMAND ${SETCAP} -r "${program}" RESULT_VARIABLE result ERROR_VARIABLE error)
    if(NOT result EQUAL 0)
      message(WARNING "Could not take the capability off ${program} (${error}). Run as root: setcap -r ${program}")
    endif()
  endif()
endif()

execute_process(COMMAND ${SETCAP} cap_net_raw+p "${helper}" RESULT_VARIABLE result ERROR_VARIABLE error)
if(result EQUAL 0)
  message(STATUS "Gave ${helper} the capability cap_net_raw+p")
else()
  message(WARNING "Could not give ${helper} cap_net_raw (${error}). Without it, ordinary users can ping only where net.ipv4.ping_group_range allows their group. Run as root: setcap cap_net_raw+p ${helper}")
endif()
