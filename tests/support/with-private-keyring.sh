#!/bin/sh
# Runs a command beside a keyring of its own: a gnome-keyring-daemon, unlocked with a test
# password, on a private session bus, with a temporary home for both. The home is set before
# the bus starts, so a keyring the bus starts again later keeps to it too: the user's own
# keyring, bus and home are never touched.
set -eu
if [ -z "${TOLM_PRIVATE_KEYRING_HOME:-}" ]; then
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  export TOLM_PRIVATE_KEYRING_HOME="$home" HOME="$home" XDG_RUNTIME_DIR="$home/run" \
    XDG_DATA_HOME="$home/share" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  unset TOLM_KEYCHAIN DBUS_SESSION_BUS_ADDRESS
  status=0
  dbus-run-session -- "$0" "$@" || status=$?
  exit "$status"
fi
eval "$(printf 'tolm-test' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL
exec "$@"
