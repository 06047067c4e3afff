# Makes sure the Debian packages a script needs are installed: as root it
# installs what is missing; as anyone else it prints the apt-get line to run.
#   require_packages PACKAGE...

require_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. Install them with:" >&2
        echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
        echo "then run $0 again." >&2
        exit 1
    fi
    echo "Installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if ! apt-get install -y --no-install-recommends "${missing[@]}" >/tmp/apt-install.$$.log 2>&1; then
        apt-get update >/dev/null 2>&1
        apt-get install -y --no-install-recommends "${missing[@]}" || { cat /tmp/apt-install.$$.log; exit 1; }
    fi
    rm -f /tmp/apt-install.$$.log
}

BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev nlohmann-json3-dev clang libpulse-dev
    libxcb1-dev libxcb-ewmh-dev libxcb-res0-dev)
SOUND_TEST_PACKAGES=(pulseaudio pulseaudio-utils sox libsox-fmt-pulse jq python3
    pipewire pipewire-pulse pipewire-bin wireplumber dbus-daemon)
# micprobe's write checks trace it in private mount namespaces.
SOUND_TEST_PACKAGES+=(strace util-linux mount)
DESKTOP_TEST_PACKAGES=(xvfb openbox fluxbox x11-apps x11-utils xdotool)
# The sandboxed recorders of the application tests.
SOUND_TEST_PACKAGES+=(bubblewrap)
