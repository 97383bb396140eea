# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# The values data/quorvane.1.in is configured with:
#   QUORVANE_MAN_DATE    month and year of SOURCE_DATE_EPOCH when the build
#                        sets it (reproducible builds), otherwise of the last
#                        commit; of today only outside a git checkout
#   QUORVANE_MAN_HELPER  the echo helper's installed path, in roff
# GNUInstallDirs must be included first.
macro(quorvane_manual_page_values)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT epoch)
    execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_failed)
    if(git_failed)
      set(epoch "")
    endif()
  endif()
  # string(TIMESTAMP) reads the time from SOURCE_DATE_EPOCH where it is set.
  set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(epoch)
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  endif()
  string(TIMESTAMP QUORVANE_MAN_DATE "%B %Y" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
  # A hyphen in roff is \-, so that man neither breaks nor changes it.
  string(REPLACE "-" "\\-" QUORVANE_MAN_HELPER "${CMAKE_INSTALL_FULL_LIBEXECDIR}/quorvane/quorvane-icmp-helper")
endmacro()
