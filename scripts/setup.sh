# Sourced by the other scripts: installs the missing Debian packages and configures a build.
# Usage: qn_setup <build dir> <build type>

qn_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The compiler cache keys paths inside the checkout relative to it, and not the build folder:
# a fresh clone anywhere else reuses what an earlier build compiled.
export CCACHE_BASEDIR="$qn_root" CCACHE_NOHASHDIR=1

qn_missing_packages() {
    local pkg
    sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$qn_root/scripts/debian-packages.txt" | while read -r pkg; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || echo "$pkg"
    done
}

qn_install_packages() {
    local missing
    missing=$(qn_missing_packages)
    [ -z "$missing" ] && return 0

    echo "Installing Debian packages:" $missing
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Please install as root: $missing" >&2; return 1; }
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -q
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q $missing
}

qn_configure() {
    local dir=$1 type=$2
    cmake -S "$qn_root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type"
}
