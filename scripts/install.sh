#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what a build folder's install rules name under $DESTDIR$PREFIX,
# the program stripped, and removes exactly that again.
#
#   scripts/install.sh install BUILD_DIR PREFIX      (DESTDIR from the environment)
#   scripts/install.sh uninstall BUILD_DIR PREFIX
#
# Each destination (DESTDIR and PREFIX) has a record in
# BUILD_DIR/install-records/: the files installed there and the folders that
# did not exist before the first install there. Uninstall removes those
# files, then those folders where they are empty, never a folder that was
# there before; a second install adds to the record.
set -euo pipefail
export LC_ALL=C  # sort by bytes: a folder sorts before what it holds

usage() {
  echo "usage: install.sh install|uninstall BUILD_DIR PREFIX" >&2
  exit 2
}
[ $# -eq 3 ] || usage
action=$1 build=$2 prefix=$3
destdir=${DESTDIR:-}
cmake=${CMAKE_COMMAND:-cmake}
case $prefix in
  /*) ;;
  *) echo "install.sh: PREFIX must be a full path, not '$prefix'" >&2; exit 2 ;;
esac
where="$destdir$prefix"
records="$build/install-records"
key=$(printf '%s\n%s\n' "$destdir" "$prefix" | sha256sum | cut -c1-16)
files_record="$records/$key.files"
dirs_record="$records/$key.dirs"

# The parent folders of each path read, up to the first that exists, that
# do not exist yet.
missing_folders() {
  local path dir
  while IFS= read -r path; do
    dir=$(dirname -- "$path")
    while [ ! -e "$dir" ] && [ "$dir" != / ] && [ "$dir" != . ]; do
      printf '%s\n' "$dir"
      dir=$(dirname -- "$dir")
    done
  done
}

stage=""
trap '[ -z "$stage" ] || rm -rf "$stage"' EXIT

install_tree() {
  local paths path
  stage=$(mktemp -d "${TMPDIR:-/tmp}/kivoran-install.XXXXXX")
  # A first install into a scratch folder tells which paths the real one
  # writes, so that the folders it will make are known before it makes them.
  DESTDIR=$stage/root "$cmake" --install "$build" --prefix "$prefix" --strip >"$stage/log" 2>&1 ||
    { cat "$stage/log" >&2; exit 1; }
  # The manifest has no line end after its last path.
  paths=$(while IFS= read -r path || [ -n "$path" ]; do printf '%s\n' "$destdir$path"; done <"$build/install_manifest.txt")
  mkdir -p "$records"
  { [ -f "$dirs_record" ] && cat "$dirs_record"; printf '%s\n' "$paths" | missing_folders; } |
    sort -u >"$dirs_record.new"
  DESTDIR=$destdir "$cmake" --install "$build" --prefix "$prefix" --strip
  { [ -f "$files_record" ] && cat "$files_record"; printf '%s\n' "$paths"; } | sort -u >"$files_record.new"
  mv "$files_record.new" "$files_record"
  mv "$dirs_record.new" "$dirs_record"
}

uninstall_tree() {
  if [ ! -f "$files_record" ]; then
    echo "install.sh: nothing was installed into $where from $build" >&2
    exit 1
  fi
  local path
  while IFS= read -r path; do
    if [ -f "$path" ] || [ -L "$path" ]; then
      echo "-- Removing: $path"
      rm -f -- "$path"
    fi
  done <"$files_record"
  # Deepest first, so that a folder's own made folders go before it.
  sort -r "$dirs_record" | while IFS= read -r path; do
    [ -d "$path" ] && rmdir -- "$path" 2>/dev/null || true
  done
  rm -f "$files_record" "$dirs_record"
  rmdir "$records" 2>/dev/null || true
}

case $action in
  install) install_tree ;;
  uninstall) uninstall_tree ;;
  *) usage ;;
esac
