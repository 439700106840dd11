#!/usr/bin/env bash
# Builds the Debian package from a build folder (build/ unless given), installs
# it on this machine with apt-get as a user would, tries the installed files,
# and removes the package again. Needs root (or sudo) and a machine where the
# package is not installed yet.
# Usage: scripts/package-test.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}

if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
if dpkg-query -W -f='${Status}' dorirav 2>/dev/null | grep -q "install ok installed"; then
  echo "package-test: dorirav is already installed here; remove it first" >&2
  exit 1
fi

step() { printf '\n== %s\n' "$*"; }
fail() { echo "package-test: $*" >&2; exit 1; }
# Minimal Debian images tell dpkg to leave out manuals and documentation
# (path-exclude); such a file counts as installed, with a note.
installed_or_excluded() {
  [ -e "$1" ] && return 0
  local pattern
  while read -r pattern; do
    # shellcheck disable=SC2254
    case "$1" in $pattern) echo "note: dpkg is set to leave out $1 ($pattern)"; return 0 ;; esac
  done < <(grep -rhs '^path-exclude' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/ | sed 's/^path-exclude[= ]*//')
  return 1
}

step "Building the package"
cmake --build "$build_dir"
rm -f "$build_dir"/dorirav_*.deb
(cd "$build_dir" && cpack -G DEB)
deb=$(ls "$build_dir"/dorirav_*.deb)
dpkg-deb --field "$deb" Depends

step "Installing $deb"
installed=0
remove() {
  if [ "$installed" -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq dorirav
  fi
}
trap remove EXIT
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "./$deb"
installed=1
hash -r
[ "$(command -v dorirav)" = /usr/bin/dorirav ] || fail "dorirav is not /usr/bin/dorirav"
[ -x /usr/bin/DORIRavevid ] || fail "the program is not installed"

step "Running the installed tool on the installed examples"
work=$(mktemp -d)
trap 'rm -rf "$work"; remove' EXIT
version=$(sed -n 's/^project(DORIRavevid VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ "$(dorirav --version)" = "dorirav $version" ] || fail "dorirav --version does not say $version"
cp /usr/share/dorirav/examples/count.vd "$work"/
(cd "$work" && dorirav run-file count.vd --steps 5) | tee "$work/values.txt"
grep -q '^Count = DOUBLE SCALAR 0 1 1 5' "$work/values.txt" || fail "run-file gave no count of 5"
dorirav import "$work/catchment.zud" /usr/share/dorirav/examples/catchment.dom
dorirav info /usr/share/dorirav/examples/allocation.zud > "$work/info.txt" || fail "the example project does not open"
dorirav tool "$work/catchment.zud" /usr/lib/dorirav/Plugins/clamp_negatives.so
[ -f /usr/lib/dorirav/Plugins/zIVIdirir.so ] || fail "the tools plug-in is not installed"
installed_or_excluded /usr/share/doc/dorirav/user-guide.html || fail "the user guide is not installed"
[ -f /usr/include/dorirav/plugin.h ] || fail "the plug-in header is not installed"

step "Manual page and completion"
# Wide enough that no synopsis line wraps, whatever the terminal.
export MANWIDTH=200
# One grep on the file: under pipefail, grep -q ending a pipe early would
# fail the writer with SIGPIPE and the check with it.
shows_manual() { grep -Eq 'run-file +MODEL\.vd +\[--steps +N\]' "$work/manual.txt"; }
if [ -e /usr/share/man/man1/dorirav.1 ]; then
  man -P cat dorirav > "$work/manual.txt" 2>&1 || true
  # Once more after bringing man's index up to date, should it lag the install.
  shows_manual || { mandb -q 2>/dev/null || true; man -P cat dorirav > "$work/manual.txt" 2>&1 || true; }
else
  installed_or_excluded /usr/share/man/man1/dorirav.1 || fail "the manual page is not installed"
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/dorirav.1 > "$work/dorirav.1"
  man -P cat -l "$work/dorirav.1" > "$work/manual.txt"
fi
shows_manual || { head -n 20 "$work/manual.txt" >&2; fail "man dorirav does not show the manual"; }
completion=$(bash -c 'source /usr/share/bash-completion/completions/dorirav
  COMP_WORDS=(dorirav ru); COMP_CWORD=1; _dorirav; echo "${COMPREPLY[*]}"')
[ "$completion" = "run run-file runs" ] || fail "dorirav ru completes to '$completion'"

step "Desktop integration"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate /usr/share/applications/dorirav.desktop
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net /usr/share/metainfo/dorirav.metainfo.xml
fi
grep -q '^application/x-dorirav-project:\*\.zud$' /usr/share/mime/globs || fail "the mime database has no .zud type"
grep -q '^text/x-dorirav-domain:\*\.dom$' /usr/share/mime/globs || fail "the mime database has no .dom type"
if command -v xdg-mime >/dev/null; then
  default=$(xdg-mime query default application/x-dorirav-project)
  echo "projects open with $default"
  [ "$default" = dorirav.desktop ] || fail "projects open with '$default'"
fi

step "Removing the package"
trap 'rm -rf "$work"' EXIT
installed=0
DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq dorirav
hash -r
status=$(dpkg-query -W -f='${Status}' dorirav 2>/dev/null || true)
case "$status" in
  "" | *not-installed) ;;
  *) fail "after removal the package is '$status'" ;;
esac
for left in /usr/bin/dorirav /usr/bin/DORIRavevid /usr/lib/dorirav /usr/share/dorirav /usr/share/applications/dorirav.desktop; do
  [ ! -e "$left" ] || fail "$left is left after removal"
done
echo "package-test: passed"
