#!/bin/sh
# run.sh, the README's first command, works as a newcomer runs it: it
# parses; where a build tool is missing it says so and installs it with
# apt-get, through sudo only when not root and sudo is there (stand-ins
# for apt-get, sudo and id record how they were called); and where all is
# installed, it says that it builds and shows the demo's script, writing
# the log into the (fresh) home. A real fresh machine is not tried here.
#   tests/run_sh_test.sh SOURCE_DIR
# Needs cmake, g++ and make; some 20 seconds on two cores, most of it the
# build.
set -eu
source=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "run_sh_test.sh: $*" >&2
  exit 1
}

bash -n "$source/run.sh" || fail "run.sh does not parse"

# A folder of commands without cmake, g++ and make: what run.sh needs before
# it installs, and stand-ins that record their arguments to calls.log. The
# stand-in apt-get fails its install, so that run.sh stops there.
tools="$work/tools"
mkdir "$tools"
for command in bash dirname env cat; do ln -s "$(command -v "$command")" "$tools/$command"; done
stand_in() {
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls.log"\n%s\n' "$1" "$work" "$2" >"$tools/$1"
  chmod +x "$tools/$1"
}
# Each case: the user id, whether sudo is there, the calls expected (one a
# line), and a text the output must hold.
check_install() {
  user=$1 with_sudo=$2 expected=$3 said=$4
  rm -f "$work/calls.log" "$tools/sudo"
  stand_in id "echo $user"
  stand_in apt-get 'case "$1" in update) exit 0 ;; *) exit 3 ;; esac'
  if [ "$with_sudo" = yes ]; then stand_in sudo 'exec "$@"'; fi
  mkdir -p "$work/copy"
  cp "$source/run.sh" "$work/copy/run.sh"
  status=0
  PATH="$tools" bash "$work/copy/run.sh" >"$work/output" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "user $user, sudo $with_sudo: run.sh went on to build"
  grep -qF -- "$said" "$work/output" ||
    fail "user $user, sudo $with_sudo: no '$said' in: $(cat "$work/output")"
  calls=$(grep -v '^id' "$work/calls.log" 2>/dev/null || true)
  [ "$calls" = "$expected" ] ||
    fail "user $user, sudo $with_sudo: called '$calls' instead of '$expected'"
}
install="apt-get install -y cmake g++ make"
check_install 0 no "apt-get update
$install" "== installing what the build needs: cmake g++ make (apt-get)"
check_install 0 yes "apt-get update
$install" "== installing what the build needs: cmake g++ make (apt-get)"
check_install 1000 yes "sudo apt-get update
apt-get update
sudo env DEBIAN_FRONTEND=noninteractive $install
$install" "(apt-get through sudo)"
check_install 1000 no "" "run.sh: the build needs cmake g++ make"

# Everything installed: the demo, in a scratch copy of the source tree (in a
# git checkout its tracked and its new, not ignored files), with a fresh home.
copy="$work/source"
. "$source/tests/scratch_source.sh"
copy_source "$source" "$copy"
home="$work/home"
mkdir "$home"
if ! (cd "$copy" && env -u XDG_STATE_HOME HOME="$home" ./run.sh) >"$work/demo" 2>&1; then
  cat "$work/demo" >&2
  fail "./run.sh failed"
fi
grep -q '^== installing' "$work/demo" && fail "run.sh installed what was there"
grep -qxF '== building Vidbinder in build-run/ (some 20 seconds the first time)' "$work/demo" ||
  fail "run.sh did not say that it builds"
grep -qF "AVCSource(\"$copy/demo/videos/holiday clip.mkv.dga\")" "$work/demo" ||
  fail "no demo script in: $(cat "$work/demo")"
grep -qF '] Start mit 1 Argument' "$home/.local/state/vidbinder/vidbinder.log" ||
  fail "the demo left no line in the fresh home's log"
echo "== run.sh: installs what is missing as it should, builds and runs the demo"
