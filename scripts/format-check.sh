#!/usr/bin/env bash
# Checks every tracked C and C++ file of a git work tree against its .clang-format:
#   scripts/format-check.sh [TREE]   (default: the repository this script lives in)
# Fails when it cannot check (no git, not a work tree, no clang-format, no file to check), so
# that a machine without the tools never passes by checking nothing.
set -euo pipefail

tree=${1:-"$(dirname "$0")/.."}
for tool in git clang-format; do
  if ! command -v "$tool" >/dev/null; then
    echo "format-check: $tool not found (scripts/install-deps.sh native installs it)" >&2
    exit 2
  fi
done
cd "$tree"
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "format-check: $(pwd) is not a git work tree; the files checked are git's" >&2
  exit 2
fi
# Through a file, not a process substitution, whose failure nothing would see.
list=$(mktemp)
trap 'rm -f "$list"' EXIT
git ls-files -z '*.cpp' '*.h' '*.c' >"$list"
files=()
while IFS= read -r -d '' f; do files+=("$f"); done <"$list"
if [ ${#files[@]} -eq 0 ]; then
  echo "format-check: no C or C++ file tracked in $(pwd)" >&2
  exit 2
fi
clang-format --dry-run --Werror "${files[@]}"
echo "format-check: ${#files[@]} files formatted"
