# Run at install time: gives the installed program the raw-socket capability,
# as ping itself is installed, so that ordinary users can send echo requests.
# Never setuid: Qt refuses to run that way.
set(program "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/quorvane")
find_program(SETCAP setcap PATHS /usr/sbin /sbin)
if(NOT SETCAP)
  message(WARNING "setcap not found: ${program} gets no cap_net_raw. Install libcap2-bin and run: sudo setcap cap_net_raw+ep ${program}")
  return()
endif()
execute_process(COMMAND ${SETCAP} cap_net_raw+ep "${program}" RESULT_VARIABLE result ERROR_VARIABLE error)
if(result EQUAL 0)
  message(STATUS "Gave ${program} the capability cap_net_raw+ep")
else()
  message(WARNING "Could not give ${program} cap_net_raw (${error}). Without it, ordinary users can ping only where net.ipv4.ping_group_range allows their group. Run as root: setcap cap_net_raw+ep ${program}")
endif()
