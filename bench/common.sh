# Sourced by bench/run, bench/soak and bench/prefix: the build tree named by --harnolt BUILD_DIR
# (default $default_build), the measurement programs built in it (harnolt-bench, harnolt-floor,
# harnolt-recorder beside the programs), and the Debian packages a measurement needs, installed
# when missing. Sets $build and $arguments (the command line without --harnolt).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

build="$root/${default_build:-build}"
# What the figures were measured on: the commit, marked when the work tree had changes.
commit="$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo '?')"
git -C "$root" diff --quiet HEAD 2>/dev/null || commit="$commit with uncommitted changes"
arguments=()
while [ $# -gt 0 ]; do
    if [ "$1" = --harnolt ] && [ $# -ge 2 ]; then
        build="$(cd "$2" && pwd)"
        shift 2
    else
        arguments+=("$1")
        shift
    fi
done

# ensure_packages PACKAGE...: installs those not installed (apt-get, as scripts/setup does).
ensure_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "installing ${missing[*]}" >&2
    $sudo apt-get -o DPkg::Lock::Timeout=300 -o Acquire::Retries=3 update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=300 -o Acquire::Retries=3 \
        install -y -qq --no-install-recommends "${missing[@]}"
}

ensure_packages xvfb trayer
[ -f "$build/CMakeCache.txt" ] || { echo "${0##*/}: no build tree in $build (configure one, or name it with --harnolt)" >&2; exit 1; }
cmake --build "$build" -j "$(nproc)" --target harnolt harnuninst harnolt-prefix harnolt-recorder harnolt-floor harnolt-bench >&2
