#!/bin/sh
# Builds the Debian package from a build folder and checks it without installing
# it: its name, contents and dependencies, lintian, the unit (as shipped and as
# `ZevraSMD install` writes it) and what the maintainer scripts would do, run
# against stand-ins of the commands they call.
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

echo "== cpack"
(cd "$BUILD" && cpack -G DEB -B "$WORK/out") >"$WORK/cpack.log" 2>&1 || {
  cat "$WORK/cpack.log" >&2
  fail "cpack"
}
mv "$WORK/out/zevrasmd_${VERSION}_${ARCH}.deb" "$DEB" 2>/dev/null || fail "no zevrasmd_${VERSION}_${ARCH}.deb in: $(ls "$WORK/out")"

echo "== contents"
dpkg-deb --contents "$DEB" | awk '{ print $1, $2, $6, $7, $8 }' | sed 's/ *$//' >"$WORK/contents"
cat >"$WORK/expected" <<'LIST'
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
diff -u "$WORK/expected" "$WORK/contents" || fail "contents differ"

echo "== fields"
DEPENDS=$(dpkg-deb --field "$DEB" Depends)
for package in adduser fonts-dejavu-core libsystemd0 libcurl4 libfreetype6 libjpeg62-turbo; do
  echo ", $DEPENDS," | grep -q ", $package[ ,]" || fail "Depends lacks $package: $DEPENDS"
done
[ "$(dpkg-deb --field "$DEB" Package)" = zevrasmd ] || fail "package name"
[ "$(dpkg-deb --field "$DEB" Version)" = "$VERSION" ] || fail "version"
dpkg-deb -x "$DEB" "$WORK/root"
zcat "$WORK/root/usr/share/doc/zevrasmd/changelog.gz" | head -1 | grep -q "^zevrasmd ($VERSION) " ||
  fail "the changelog's first entry is not of $VERSION"

echo "== lintian"
# 0: clean, 1: tags at the failing level; anything else means lintian did not run.
status=0
lintian "$DEB" >"$WORK/lintian" 2>"$WORK/lintian.stderr" || status=$?
cat "$WORK/lintian"
[ "$status" -le 1 ] || { cat "$WORK/lintian.stderr" >&2; fail "lintian did not run"; }
grep '^E:' "$WORK/lintian" >"$WORK/lintian-errors" || true
expect_empty "$WORK/lintian-errors" "lintian errors"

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
echo "package checks passed: $(basename "$DEB")"
