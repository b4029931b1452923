#!/usr/bin/env bash
# format-check fails on a planted mis-formatted line, and refuses to pass where it cannot check:
# without git, and outside a work tree.
#   format_check_test.sh SOURCE_ROOT
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check=$root/scripts/format-check.sh

expect() {  # expect STATUS PATTERN COMMAND...
  local want=$1 pattern=$2 got=0
  shift 2
  "$@" >"$work/out" 2>&1 || got=$?
  if [ "$got" -ne "$want" ] || ! grep -q -- "$pattern" "$work/out"; then
    echo "FAIL: $* gave $got (wanted $want, output matching '$pattern'):" >&2
    cat "$work/out" >&2
    exit 1
  fi
}

tree=$work/tree
mkdir "$tree"
cp "$root/.clang-format" "$tree/"
printf 'int Add(int a, int b) {\n  return a + b;\n}\n' >"$tree/good.cpp"
git -C "$tree" init -q
git -C "$tree" add .
expect 0 "1 files formatted" "$check" "$tree"

printf 'int  Sub(int a,int b){return a-b;}\n' >"$tree/bad.cpp"
git -C "$tree" add bad.cpp
expect 1 "bad.cpp" "$check" "$tree"

# A PATH with clang-format and bash but no git.
bin=$work/bin
mkdir "$bin"
for tool in bash clang-format dirname mktemp rm; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
expect 2 "git not found" env PATH="$bin" "$check" "$tree"

rm -rf "$tree/.git"
expect 2 "not a git work tree" "$check" "$tree"
echo "format-check: fails on a mis-formatted file, without git and outside a work tree"
