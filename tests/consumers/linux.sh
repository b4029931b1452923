#!/usr/bin/env bash
# The library as a Linux user takes it, built against by the README's own examples (its
# "installed" ones: CMake with find_package, pkg-config) on the default simulated firmware.
#   linux.sh install BUILD WORK VERSION LIBDIR     cmake --install into WORK/prefix
#   linux.sh archive BUILD WORK VERSION LIBDIR     cpack's tar.gz, unpacked into WORK
#   linux.sh subproject BUILD WORK                 a project that add_subdirectory()s this one
set -euo pipefail
mode="$1"
build="$2"
work="$3"
version="${4:-}"
libdir="${5:-}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
readme_examples() {
  VESK_PREFIX="$1" python3 "$root/tests/docs/run_doc_examples.py" --tag installed \
    "$root/README.md"
}

rm -rf "$work"
mkdir -p "$work"
case "$mode" in
  install)
    cmake --install "$build" --prefix "$work/prefix" >/dev/null
    "$here/check_tree.sh" "$work/prefix" "$version" "$libdir"
    readme_examples "$work/prefix"
    ;;
  archive)
    cpack -G TGZ --config "$build/CPackConfig.cmake" -B "$work/packages" >/dev/null
    archive="$work/packages/VeskCommands-$version-linux-$(uname -m).tar.gz"
    [ -f "$archive" ] || { echo "no $archive" >&2; exit 1; }
    (cd "$work/packages" && sha256sum --check --strict --quiet SHA256SUMS)
    for listed in "$archive" "${archive%.tar.gz}-debug.tar.gz"; do
      grep -q "  $(basename "$listed")\$" "$work/packages/SHA256SUMS" ||
        { echo "SHA256SUMS does not list $(basename "$listed")" >&2; exit 1; }
    done
    tar -xzf "$archive" -C "$work"
    tree="$work/$(basename "$archive" .tar.gz)"
    "$here/check_tree.sh" "$tree" "$version" "$libdir"
    readme_examples "$tree"
    tar -xzf "${archive%.tar.gz}-debug.tar.gz" -C "$work"
    python3 "$here/check_debuglink.py" objcopy "$tree/$libdir/libVeskCommands.so.$version" \
      "$tree/bin/veskctl"
    ;;
  subproject)
    mkdir "$work/app"
    python3 "$root/tests/docs/run_doc_examples.py" --write-files "$work/app" "$root/README.md"
    cmake -S "$here/subproject" -B "$work/build" -DVESK_SOURCE_DIR="$root" \
      -DVESK_APP_SOURCE="$work/app/app.c" >/dev/null
    cmake --build "$work/build" -j2 >/dev/null
    printed=$(VESK_DEVICE_PROFILE=builtin:default "$work/build/app")
    if [ "$printed" != $'Status = 0\nVersion = 1.1' ]; then
      echo "the sub-project's app printed:"$'\n'"$printed" >&2
      exit 1
    fi
    echo "built as a sub-project; the app ran"
    ;;
  *)
    echo "usage: $0 install|archive|subproject BUILD WORK [VERSION LIBDIR]" >&2
    exit 2
    ;;
esac
