#!/bin/sh
# test.sh, what CI runs, installs what the tests need as run.sh does: with
# apt-get, through sudo only when not root and sudo is there, and where it
# cannot, it says what to do and stops (stand-ins for dpkg-query, apt-get,
# sudo and id record how they were called; nothing is installed, and
# nothing after the install runs).
#   tests/test_sh_test.sh SOURCE_DIR
set -eu
source=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "test_sh_test.sh: $*" >&2
  exit 1
}

bash -n "$source/test.sh" || fail "test.sh does not parse"

# A folder of commands: what test.sh needs before it installs, and
# stand-ins that record their arguments to calls.log. dpkg-query knows no
# package; the stand-in apt-get fails its install, so that test.sh stops
# there.
tools="$work/tools"
mkdir "$tools"
for command in bash dirname env grep; do ln -s "$(command -v "$command")" "$tools/$command"; done
stand_in() {
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls.log"\n%s\n' "$1" "$work" "$2" >"$tools/$1"
  chmod +x "$tools/$1"
}
stand_in dpkg-query 'exit 1'
# Each case: the user id, whether sudo and apt-get are there, the calls
# expected (one a line, the list of packages left out), and a text the
# output must hold.
check_install() {
  user=$1 with_sudo=$2 with_apt=$3 expected=$4 said=$5
  rm -f "$work/calls.log" "$tools/sudo" "$tools/apt-get"
  stand_in id "echo $user"
  if [ "$with_apt" = yes ]; then
    stand_in apt-get 'case "$1" in update) exit 0 ;; *) exit 3 ;; esac'
  fi
  if [ "$with_sudo" = yes ]; then stand_in sudo 'exec "$@"'; fi
  mkdir -p "$work/copy"
  cp "$source/test.sh" "$work/copy/test.sh"
  status=0
  PATH="$tools" bash "$work/copy/test.sh" >"$work/output" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "user $user, sudo $with_sudo: test.sh went on"
  grep -qF -- "$said" "$work/output" ||
    fail "user $user, sudo $with_sudo: no '$said' in: $(cat "$work/output")"
  calls=$(grep -v -e '^id' -e '^dpkg-query' "$work/calls.log" 2>/dev/null |
    sed 's/ install -y .*/ install -y .../' || true)
  [ "$calls" = "$expected" ] ||
    fail "user $user, sudo $with_sudo: called '$calls' instead of '$expected'"
}
install="apt-get install -y ..."
check_install 0 no yes "apt-get update
$install" "== installing: cmake g++ make"
check_install 1000 yes yes "sudo apt-get update
apt-get update
sudo env DEBIAN_FRONTEND=noninteractive $install
$install" "== installing: cmake g++ make"
check_install 1000 no yes "" "test.sh: the tests need cmake g++ make"
check_install 0 no no "" "or run this as root on Debian"
echo "== test.sh: installs what is missing through sudo only where it can, else says what to do"
