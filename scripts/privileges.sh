# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Sourced by the scripts that need root for part of their work (bash).
#
#   require_root WHAT   sets root_cmd: nothing as root, sudo for anyone else;
#                       where there is neither, stops the script with one line
#                       that says WHAT needed root.
#   caller_cmd          prefix that runs a command as the user who typed the
#                       command: under sudo that is SUDO_USER with its own
#                       uid, gid, groups and home, never root; otherwise empty.
#   hand_back_on_exit DIR...
#                       under sudo, gives the folders back to that user however
#                       the script ends, so that root's build files never stand
#                       in the way of a later command run without sudo.

script_name=$(basename "$0")

require_root() {
  root_cmd=()
  if [ "$(id -u)" -eq 0 ]; then return 0; fi
  if command -v sudo >/dev/null 2>&1; then
    root_cmd=(sudo)
    return 0
  fi
  echo "$script_name: $1 needs root, and sudo is not installed: run the command again as root" >&2
  exit 1
}

caller_cmd=()
sudo_caller=""
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_UID:-}" ] && [ "${SUDO_UID}" != 0 ]; then
  sudo_caller=$SUDO_UID
  if ! IFS=: read -r caller_name _ _ caller_gid _ caller_home caller_shell < <(getent passwd "$sudo_caller"); then
    echo "$script_name: the user who ran sudo (uid $sudo_caller) has no account entry" >&2
    exit 1
  fi
  caller_env=(HOME="$caller_home" USER="$caller_name" LOGNAME="$caller_name" SHELL="${caller_shell:-/bin/sh}")
  # sudo drops the session's runtime folder; the desktop's programs expect it.
  if [ -d "/run/user/$sudo_caller" ] && [ "$(stat -c %u "/run/user/$sudo_caller")" = "$sudo_caller" ]; then
    caller_env+=(XDG_RUNTIME_DIR="/run/user/$sudo_caller")
  fi
  caller_cmd=(setpriv --reuid="$sudo_caller" --regid="$caller_gid" --init-groups --inh-caps=-all --
              env -u SUDO_COMMAND -u SUDO_USER -u SUDO_UID -u SUDO_GID "${caller_env[@]}")
fi

hand_back() {
  if [ -z "$sudo_caller" ]; then return 0; fi
  local dir
  for dir in "$@"; do
    # -R without -L: links are changed themselves, never followed.
    if [ -d "$dir" ]; then chown -R "$sudo_caller:$caller_gid" -- "$dir"; fi
  done
}

hand_back_on_exit() {
  hand_back_dirs=("$@")
  trap 'hand_back "${hand_back_dirs[@]}"' EXIT
  # An interrupted run ends through the EXIT trap too.
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
}
