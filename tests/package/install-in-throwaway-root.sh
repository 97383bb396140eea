#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quorvane developers
# SPDX-License-Identifier: MIT
# Installs the package for real, uses it and purges it, inside the private
# mount and network namespace that scripts/check-package.sh starts it in:
#   unshare --mount --propagation private --net -- "$0" DEB PLUGINS CONTENTS SCRATCH
# /usr, /etc and /var are overlays whose changes land in a tmpfs on SCRATCH, so
# dpkg, its triggers and the maintainer scripts run as on a real system while
# the host's own files and package database stay untouched; everything goes
# with the namespace. Prints one "ok"/"FAILED" line per check and exits 1 when
# any failed.
set -uo pipefail
deb=$1 plugins=$2 contents=$3 scratch=$4
helper=/usr/libexec/quorvane/quorvane-icmp-helper
program=/usr/bin/quorvane
failures=0

ok() { echo "ok - $*"; }
failed() { echo "FAILED - $*"; failures=$((failures + 1)); }
check() {  # check DESCRIPTION COMMAND...: the command's output is shown on failure
    local description=$1 output
    shift
    if output=$("$@" 2>&1); then ok "$description"; else failed "$description"; echo "$output" | sed 's/^/    /'; fi
}

set -e
mount -t tmpfs -o mode=0755 quorvane-scratch "$scratch"
for dir in usr etc var; do
    mkdir -p "$scratch/$dir/upper" "$scratch/$dir/work"
    mount -t overlay overlay -o "lowerdir=/$dir,upperdir=$scratch/$dir/upper,workdir=$scratch/$dir/work" "/$dir"
done
set +e
export DEBIAN_FRONTEND=noninteractive PATH=/usr/sbin:/usr/bin:/sbin:/bin

echo "== dpkg -i $(basename "$deb")"
if dpkg -i "$deb"; then ok "dpkg -i installs the package"; else failed "dpkg -i installs the package"; fi
check "dpkg lists the package as installed" sh -c "dpkg-query -W -f='\${Status}' quorvane | grep -qx 'install ok installed'"

# Permitted only: the helper raises it for its one socket() call.
caps=$(getcap "$helper" 2>&1)
check "the helper carries cap_net_raw=p ($caps)" test "$caps" = "$helper cap_net_raw=p"
check "the window's program carries no capability" test -z "$(getcap "$program")"
check "quorvane-ping carries no capability" test -z "$(getcap /usr/bin/quorvane-ping)"
# Installing over itself runs the upgrade path: prerm takes the capability off
# the old file, postinst gives it to the new one.
echo "== dpkg -i again, over the installed package"
if dpkg -i "$deb" >/dev/null; then ok "dpkg -i installs over itself"; else failed "dpkg -i installs over itself"; fi
caps=$(getcap "$helper" 2>&1)
check "the helper still carries cap_net_raw=p ($caps)" test "$caps" = "$helper cap_net_raw=p"
check "no installed file is setuid or setgid" \
    test -z "$(dpkg -L quorvane | xargs -d '\n' find 2>/dev/null -maxdepth 0 -type f -perm /6000)"
check "desktop-file-validate passes on the installed desktop entry" \
    desktop-file-validate /usr/share/applications/quorvane.desktop
check "appstreamcli validate --no-net passes on the installed metainfo" \
    appstreamcli validate --no-net /usr/share/metainfo/org.quorvane.quorvane.metainfo.xml
check "man shows the installed manual page without warnings" \
    sh -c 'test -z "$(man --warnings -l /usr/share/man/man1/quorvane.1.gz 2>&1 >/dev/null)"'
check "man shows quorvane-ping's manual page without warnings" \
    sh -c 'test -z "$(man --warnings -l /usr/share/man/man1/quorvane-ping.1.gz 2>&1 >/dev/null)"'

# An ordinary user in a network namespace that grants no ping socket: only the
# helper can send the echo requests.
ip link set lo up
home="$scratch/home"
mkdir -p "$home/runtime" "$scratch/plugins"
cp -r "$plugins/." "$scratch/plugins/"
chown -R 65534:65534 "$home"
chmod 0700 "$home/runtime"
check "the namespace grants no ping socket (ping_group_range \"1 0\")" \
    sh -c 'test "$(tr -s "[:space:]" " " </proc/sys/net/ipv4/ping_group_range)" = "1 0 "'
# The installed program, driven by the plugin, as nobody with an empty
# environment but for what the offscreen window needs.
run_as_nobody() {
    (cd "$home" && setpriv --reuid=65534 --regid=65534 --clear-groups \
        env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/runtime" \
        QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$scratch/plugins" QT_QPA_GENERIC_PLUGINS=quorvanepingdriver \
        timeout 60 "$program" 2>&1)
}
echo "== the installed program as nobody, offscreen, pinging 127.0.0.1"
run=$(run_as_nobody)
if grep -qx 'driver: done' <<<"$run"; then
    ok "the program ran to its end"
    echo "$run" | grep '^driver: ' | sed 's/^/    /'
else
    failed "the program ran to its end"
    echo "$run" | sed 's/^/    /'
fi
check "the program's own process may open no raw socket" grep -q '^driver: raw socket: refused' <<<"$run"
check "the program's own process may open no ping socket" grep -q '^driver: ping socket: refused' <<<"$run"
check "three replies from 127.0.0.1, through the helper" \
    test "$(grep -c '^driver: log: Reply from 127.0.0.1: ' <<<"$run")" -eq 3
check "the installed quorvane-ping, as nobody, reaches 127.0.0.1 through the helper" \
    sh -c "cd '$home' && setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH=/usr/bin:/bin \
        timeout 30 /usr/bin/quorvane-ping -t 2000 127.0.0.1 | grep -q '^127.0.0.1 : 127.0.0.1  On  '"

# A hard link that someone made to the helper while it was installed: the
# removal takes the capability back from the file, so the link holds none.
link=/usr/lib/quorvane-helper-link
ln "$helper" "$link"
echo "== dpkg --purge quorvane"
if dpkg --purge quorvane; then ok "dpkg --purge removes the package"; else failed "dpkg --purge removes the package"; fi
left=()
while read -r mode _ path; do
    case "$mode" in '#'* | d*) continue ;; esac
    [ -e "${path#.}" ] && left+=("${path#.}")
done <"$contents"
check "every installed file is gone" test ${#left[@]} -eq 0
[ ${#left[@]} -eq 0 ] || printf '    left: %s\n' "${left[@]}"
check "a hard link to the helper keeps no capability after the removal" test -z "$(getcap "$link")"
rm -f "$link"
# Whatever the install, the triggers and the purge changed lies in the upper
# layers: no name of ours may be left there (package database entries, empty
# folders, caches named after us).
traces=$(cd "$scratch" && find usr/upper etc/upper var/upper -name '*quorvane*')
check "nothing named after the package is left under /usr, /etc or /var" test -z "$traces"
[ -z "$traces" ] || echo "$traces" | sed 's/^/    left: /'

# A file system that cannot hold capabilities (ramfs) under the helper: the
# install still succeeds and says why the helper has no capability.
echo "== dpkg -i with the helper's folder on a file system without capabilities"
mkdir -p /usr/libexec/quorvane
mount -t ramfs -o mode=0755 quorvane-no-xattr /usr/libexec/quorvane
if installed=$(dpkg -i "$deb" 2>&1); then ok "dpkg -i installs the package there too"; else failed "dpkg -i installs the package there too"; fi
echo "$installed" | grep '^quorvane: ' | sed 's/^/    /'
check "postinst says the file system cannot hold capabilities" grep -q 'cannot hold file capabilities' <<<"$installed"
check "the helper carries no capability there" test -z "$(getcap "$helper")"
run=$(run_as_nobody)
echo "$run" | grep '^driver: warning' | sed 's/^/    /'
check "the program warns at start-up with the helper's setcap line" \
    grep -q "^driver: warning shown: .*setcap cap_net_raw+p $helper" <<<"$run"
dpkg --purge quorvane >/dev/null 2>&1
umount /usr/libexec/quorvane

exit $((failures > 0))
