#!/bin/sh
# Builds the Debian packages of the service and the configurator from a build
# folder and checks them without installing them on this system: their names,
# contents and dependencies, lintian, the service's unit (as shipped and as
# `ZevraSMD install` writes it, and its exposure as systemd rates it) and what
# its maintainer scripts would do, run against stand-ins of the commands they
# call; the configurator's desktop entry; both unpacked by dpkg into one fresh
# root, and the configurator started there.
# Usage: check-package.sh BUILD_DIR SOURCE_DIR
set -eu
BUILD=$(realpath "$1")
SOURCE=$(realpath "$2")
# Under /tmp, not a user's home, so that the unit written for it hides the homes.
WORK=$(mktemp -d /tmp/zevra-package.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Fails unless the file is empty, showing it.
expect_empty() {
  if [ -s "$1" ]; then
    cat "$1" >&2
    fail "$2"
  fi
}

VERSION=$("$BUILD/bin/ZevraSMD" --version)
ARCH=$(dpkg --print-architecture)
DEB="$WORK/zevrasmd_${VERSION}_${ARCH}.deb"
CONFIGURATOR_DEB="$WORK/czevrasimple_${VERSION}_${ARCH}.deb"

echo "== cpack"
(cd "$BUILD" && cpack -G DEB -B "$WORK/out") >"$WORK/cpack.log" 2>&1 || {
  cat "$WORK/cpack.log" >&2
  fail "cpack"
}
for deb in "$DEB" "$CONFIGURATOR_DEB"; do
  mv "$WORK/out/${deb##*/}" "$deb" 2>/dev/null || fail "no ${deb##*/} in: $(ls "$WORK/out")"
done

# expect_contents DEB: the package holds exactly the list on stdin.
expect_contents() {
  dpkg-deb --contents "$1" | awk '{ print $1, $2, $6, $7, $8 }' | sed 's/ *$//' >"$WORK/contents"
  cat >"$WORK/expected"
  diff -u "$WORK/expected" "$WORK/contents" || fail "contents of ${1##*/} differ"
}

# expect_fields DEB NAME DEPENDENCY...: its name, version and dependencies, and
# a changelog whose first entry is of this version.
expect_fields() {
  deb=$1
  name=$2
  shift 2
  depends=$(dpkg-deb --field "$deb" Depends)
  for package in "$@"; do
    echo ", $depends," | grep -q ", ${package}[ ,]" || fail "$name: Depends lacks $package: $depends"
  done
  [ "$(dpkg-deb --field "$deb" Package)" = "$name" ] || fail "$name: package name"
  [ "$(dpkg-deb --field "$deb" Version)" = "$VERSION" ] || fail "$name: version"
  dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/share/doc/$name/changelog.gz" | zcat | head -1 |
    grep -q "^$name ($VERSION) " || fail "$name: the changelog's first entry is not of $VERSION"
}

# expect_lintian DEB [TAG...]: lintian runs and finds no error, nor a warning
# but those of the tags given. Neither program has a manual page: their usage
# lines and the READMEs serve.
expect_lintian() {
  deb=$1
  shift
  # 0: clean, 1: tags at the failing level; anything else means lintian did not run.
  status=0
  lintian "$deb" >"$WORK/lintian" 2>"$WORK/lintian.stderr" || status=$?
  cat "$WORK/lintian"
  [ "$status" -le 1 ] || { cat "$WORK/lintian.stderr" >&2; fail "lintian did not run"; }
  grep '^E:' "$WORK/lintian" >"$WORK/lintian-errors" || true
  expect_empty "$WORK/lintian-errors" "lintian errors"
  grep '^W:' "$WORK/lintian" >"$WORK/lintian-warnings" || true
  for tag in "$@"; do
    grep -v ": $tag\( \|$\)" "$WORK/lintian-warnings" >"$WORK/lintian-left" || true
    mv "$WORK/lintian-left" "$WORK/lintian-warnings"
  done
  expect_empty "$WORK/lintian-warnings" "lintian warnings"
}

echo "== contents"
expect_contents "$DEB" <<'LIST'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/lib/
drwxr-xr-x root/root ./usr/lib/systemd/
drwxr-xr-x root/root ./usr/lib/systemd/system/
-rw-r--r-- root/root ./usr/lib/systemd/system/zevrasmd.service
drwxr-xr-x root/root ./usr/lib/zevrasmd/
-rwxr-xr-x root/root ./usr/lib/zevrasmd/ZevraSMD
-rwxr-xr-x root/root ./usr/lib/zevrasmd/zevra-scalesim
drwxr-xr-x root/root ./usr/sbin/
lrwxrwxrwx root/root ./usr/sbin/ZevraSMD -> ../lib/zevrasmd/ZevraSMD
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/zevrasmd/
-rw-r--r-- root/root ./usr/share/doc/zevrasmd/README.admin
-rw-r--r-- root/root ./usr/share/doc/zevrasmd/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/zevrasmd/copyright
LIST

echo "== fields"
expect_fields "$DEB" zevrasmd adduser fonts-dejavu-core libsystemd0 libcurl4 libfreetype6 \
  libjpeg62-turbo
dpkg-deb -x "$DEB" "$WORK/root"

echo "== lintian"
expect_lintian "$DEB" no-manual-page

echo "== the unit, as shipped and as ZevraSMD install writes it"
# The shipped unit names the program where the package puts it: here, where it was unpacked.
mkdir -p "$WORK/shipped" "$WORK/installed" "$WORK/home"
sed "s#^ExecStart=/usr/lib/zevrasmd/ZevraSMD #ExecStart=$WORK/root/usr/lib/zevrasmd/ZevraSMD #" \
  "$WORK/root/usr/lib/systemd/system/zevrasmd.service" >"$WORK/shipped/zevrasmd.service"
systemd-analyze verify "$WORK/shipped/zevrasmd.service" >"$WORK/verify" 2>&1 || {
  cat "$WORK/verify" >&2
  fail "systemd-analyze verify: shipped unit"
}
expect_empty "$WORK/verify" "systemd-analyze verify warns on the shipped unit"
"$BUILD/bin/ZevraSMD" install --home "$WORK/home" --unit-dir "$WORK/installed" >/dev/null
systemd-analyze verify "$WORK/installed/zevrasmd.service" >"$WORK/verify" 2>&1 || {
  cat "$WORK/verify" >&2
  fail "systemd-analyze verify: installed unit"
}
expect_empty "$WORK/verify" "systemd-analyze verify warns on the installed unit"
# For the package's home, install writes what the package ships.
PROGRAM=$(realpath "$BUILD/bin/ZevraSMD")
sed -e "s#$PROGRAM #/usr/lib/zevrasmd/ZevraSMD #" -e "s#$WORK/home#/var/lib/zevrasmd#g" \
  "$WORK/installed/zevrasmd.service" >"$WORK/installed.as-shipped"
diff -u "$WORK/root/usr/lib/systemd/system/zevrasmd.service" "$WORK/installed.as-shipped" ||
  fail "ZevraSMD install writes another unit than the package ships"

echo "== the unit's exposure"
# Rated from the unit file alone (no running systemd needed); 25 is the level 2.5.
systemd-analyze security --offline=true --threshold=25 "$WORK/shipped/zevrasmd.service" \
  >"$WORK/security" 2>&1 || { cat "$WORK/security" >&2; fail "the unit's exposure is above 2.5"; }
grep "Overall exposure level" "$WORK/security"

echo "== maintainer scripts, run against stand-ins"
dpkg-deb --control "$DEB" "$WORK/control"
for script in postinst prerm postrm; do
  sh -n "$WORK/control/$script" || fail "$script does not parse"
done
# Every command the scripts may call only writes its name and arguments to a
# log. PATH holds nothing else, so a command without a stand-in fails the run
# instead of touching this system.
mkdir "$WORK/stand-ins"
cat >"$WORK/stand-ins/stand-in" <<'STANDIN'
#!/bin/sh
echo "${0##*/} $*" >>"$STAND_IN_LOG"
# getent: the user exists only when the test says so.
if [ "${0##*/}" = getent ] && [ -z "$USER_EXISTS" ]; then exit 2; fi
exit 0
STANDIN
chmod 755 "$WORK/stand-ins/stand-in"
for command in getent adduser install runuser systemctl deb-systemd-invoke rm; do
  ln -s stand-in "$WORK/stand-ins/$command"
done

# run SCRIPT ARGUMENT USER_EXISTS: what the script calls, one line each, in $WORK/calls.
run() {
  : >"$WORK/calls"
  env -i PATH="$WORK/stand-ins" STAND_IN_LOG="$WORK/calls" USER_EXISTS="$3" \
    /bin/sh -e "$WORK/control/$1" "$2" || fail "$1 $2 failed"
}
# expect LINE: the run called exactly this (a fixed string).
expect() {
  grep -qxF -- "$1" "$WORK/calls" || { cat "$WORK/calls" >&2; fail "no call: $1"; }
}
# expect_none PATTERN: no call matches.
expect_none() {
  if grep -q -- "$1" "$WORK/calls"; then
    cat "$WORK/calls" >&2
    fail "unexpected call: $1"
  fi
}

run postinst configure ""
expect "adduser --system --group --home /var/lib/zevrasmd --no-create-home --quiet zevrasmd"
expect "install -d -o zevrasmd -g zevrasmd -m 0750 /var/lib/zevrasmd /var/lib/zevrasmd/Common"
expect "runuser -u zevrasmd -- /usr/lib/zevrasmd/ZevraSMD init --home /var/lib/zevrasmd"
# Nothing is enabled or started: a running service is only restarted on upgrade.
expect_none "enable"
expect_none " start"
run postinst configure yes
expect_none "^adduser"
expect "runuser -u zevrasmd -- /usr/lib/zevrasmd/ZevraSMD init --home /var/lib/zevrasmd"
run prerm upgrade ""
expect_none "stop"
run postrm remove ""
expect_none "^rm"
run postrm purge ""
expect "rm -rf /var/lib/zevrasmd"
expect "rm -f /etc/systemd/system/multi-user.target.wants/zevrasmd.service"
expect_none "deluser"

echo "== the configurator's package"
expect_contents "$CONFIGURATOR_DEB" <<'LIST'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
lrwxrwxrwx root/root ./usr/bin/czevrasimple -> ../lib/czevrasimple/CZevraSimple
drwxr-xr-x root/root ./usr/lib/
drwxr-xr-x root/root ./usr/lib/czevrasimple/
-rwxr-xr-x root/root ./usr/lib/czevrasimple/CZevraSimple
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/applications/
-rw-r--r-- root/root ./usr/share/applications/czevrasimple.desktop
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/czevrasimple/
-rw-r--r-- root/root ./usr/share/doc/czevrasimple/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/czevrasimple/copyright
drwxr-xr-x root/root ./usr/share/icons/
drwxr-xr-x root/root ./usr/share/icons/hicolor/
drwxr-xr-x root/root ./usr/share/icons/hicolor/scalable/
drwxr-xr-x root/root ./usr/share/icons/hicolor/scalable/apps/
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/czevrasimple.svg
LIST
expect_fields "$CONFIGURATOR_DEB" czevrasimple libqt6widgets6 libqt6core6 qt6-translations-l10n \
  qt6-qpa-plugins
dpkg-deb --control "$CONFIGURATOR_DEB" "$WORK/configurator-control"
find "$WORK/configurator-control" -type f ! -name control ! -name md5sums >"$WORK/scripts"
expect_empty "$WORK/scripts" "the configurator's package has maintainer scripts"
expect_lintian "$CONFIGURATOR_DEB" no-manual-page
dpkg-deb -x "$CONFIGURATOR_DEB" "$WORK/configurator"
desktop-file-validate "$WORK/configurator/usr/share/applications/czevrasimple.desktop" \
  >"$WORK/desktop" 2>&1 || { cat "$WORK/desktop" >&2; fail "desktop-file-validate"; }
expect_empty "$WORK/desktop" "desktop-file-validate warns"

echo "== both packages unpacked by dpkg into one fresh root"
# Unpacking runs no maintainer script (neither package has a preinst), so it
# needs no system in the root; dpkg refuses a file that the other package holds.
# The service's postinst, which makes its user, is checked above with stand-ins.
FRESH="$WORK/fresh"
mkdir -p "$FRESH/var/lib/dpkg/info" "$FRESH/var/lib/dpkg/updates"
: >"$FRESH/var/lib/dpkg/status"
# dpkg, as the root that fakeroot makes of any user, wants the system folders in PATH.
PATH="$PATH:/usr/sbin:/sbin" fakeroot dpkg --root="$FRESH" --log="$WORK/dpkg.log" \
  --unpack "$DEB" "$CONFIGURATOR_DEB" >"$WORK/dpkg" 2>&1 || { cat "$WORK/dpkg" >&2; fail "dpkg --unpack of both packages"; }
for name in zevrasmd czevrasimple; do
  dpkg-query --root="$FRESH" -W -f='${Status}' "$name" | grep -q ' unpacked$' ||
    fail "$name is not unpacked in the fresh root"
done

echo "== the configurator, started from the fresh root"
PROGRAM="$FRESH/usr/bin/czevrasimple"
[ "$(QT_QPA_PLATFORM=offscreen "$PROGRAM" --version)" = "$VERSION" ] || fail "czevrasimple --version"
# Started by a user, it keeps its files in the user's folder, never beside itself.
mkdir -p "$WORK/user" "$WORK/shots"
env HOME="$WORK/user" XDG_CONFIG_HOME= TMPDIR= QT_QPA_PLATFORM=offscreen \
  timeout 300 "$PROGRAM" --screenshots "$WORK/shots" >"$WORK/configurator.log" 2>&1 || true
set -- "$WORK/shots"/page-*.png
[ -f "$1" ] || { cat "$WORK/configurator.log" >&2; fail "no window opened"; }
USER_FOLDER="$WORK/user/.config/czevrasimple"
[ -f "$USER_FOLDER/CZevraSimple.ini" ] || fail "no CZevraSimple.ini in $USER_FOLDER"
grep -q "| CZevraSimple $VERSION started" "$USER_FOLDER/CZevraSimple.log" ||
  fail "no start in the log of $USER_FOLDER"
find "$FRESH/usr/lib/czevrasimple" -mindepth 1 ! -name CZevraSimple >"$WORK/beside"
expect_empty "$WORK/beside" "the configurator wrote files beside itself"
echo "package checks passed: $(basename "$DEB") $(basename "$CONFIGURATOR_DEB")"
