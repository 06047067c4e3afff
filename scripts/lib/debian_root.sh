# SPDX-License-Identifier: MIT
# A fresh root of another Debian release, made with mmdebstrap from the
# archive this machine's apt uses, and commands run inside it: in a mount
# namespace of their own, with /proc, /sys and /dev mounted in the root, so
# that the kernel's process files (/proc/PID/exe, ...) read as they do on a
# machine of that release.
#   debian_root_sources RELEASE          its apt source lines, for mmdebstrap
#   debian_root_make FOLDER RELEASE PACKAGE...   (DEBIAN_ROOT_OPTIONS: more
#                                                mmdebstrap options)
#   debian_root_copy_tree FOLDER PATH      the tree as git has it, as PATH inside
#   debian_root_run FOLDER COMMAND...      as root, in the root; the status is the command's
source "$(dirname "${BASH_SOURCE[0]}")/steps.sh"
source "$(dirname "${BASH_SOURCE[0]}")/tree.sh"

# The archive URI that this machine's apt sources give for SUITE.
_debian_archive_of() {
    apt-get indextargets --no-release-info --format '$(RELEASE) $(REPO_URI)' 'Created-By: Packages' |
        awk -v suite="$1" '$1 == suite { print $2; exit }'
}

# The archive and its security archive are the ones that this machine's
# release comes from, named for RELEASE; one line each.
debian_root_sources() {
    local release=$1 here archive security
    here=$(. /etc/os-release && echo "$VERSION_CODENAME")
    archive=$(_debian_archive_of "$here")
    security=$(_debian_archive_of "$here-security")
    if [ -z "$archive" ]; then
        echo "this machine's apt sources name no Debian archive for $here" >&2
        return 1
    fi
    printf '%s\n' "deb $archive $release main" "deb $archive $release-updates main"
    [ -z "$security" ] || printf '%s\n' "deb $security $release-security main"
}

debian_root_make() {
    local folder=$1 release=$2
    shift 2
    local sources
    mapfile -t sources < <(debian_root_sources "$release") && [ ${#sources[@]} -gt 0 ] || return 1
    rm -rf "$folder"
    mkdir -p "$(dirname "$folder")"
    # --variant=apt: the essential packages and apt, then only what is named.
    # Its status lines name each stage as the download and installs go.
    # mount: the umount that debian_root_run leaves the machine's root with.
    local packages
    packages=$(IFS=,; echo "mount,$*")
    STEP_SHOW='^I: (downloading|extracting|installing|success)|^E: ' \
        step_shown "Making a Debian $release root in $folder/ with $(($# + 1)) packages" \
        mmdebstrap --variant=apt --aptopt='Acquire::Retries "3"' --dpkgopt=force-unsafe-io \
        ${DEBIAN_ROOT_OPTIONS[@]+"${DEBIAN_ROOT_OPTIONS[@]}"} --include="$packages" \
        "$release" "$folder" "${sources[@]}" </dev/null
}

# The copy is a git repository of its own whose index holds every file, so
# that what reads the tree from git there (scripts/package) finds it whole.
debian_root_copy_tree() {
    rm -rf "${1:?}/${2:?}"
    export_tree "$1/$2"
    git -C "$1/$2" init -q && git -C "$1/$2" add -A
}

debian_root_run() {
    local folder
    folder=$(realpath "$1")
    shift
    # A private mount namespace whose root is the folder itself (pivot_root,
    # not chroot): a process there, and in a mount namespace it makes of its
    # own, reads every path as a machine of that release would, the
    # executables in /proc included. The mounts end with the command,
    # whatever it leaves behind. The environment is the root's own, but for
    # the few variables that steer our scripts.
    unshare --mount --propagation private --fork -- bash -c '
        set -e
        root=$1; shift
        mount --bind "$root" "$root"
        mount -t proc proc "$root/proc"
        mount --rbind /sys "$root/sys"
        mount --rbind /dev "$root/dev"
        mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
        mount -t tmpfs -o mode=755 tmpfs "$root/run"
        mkdir -p "$root/run/host"
        cd "$root"
        pivot_root . run/host
        umount -l /run/host
        exec "$@"' debian-root "$folder" \
        env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        ${CI:+CI="$CI"} ${JOBS:+JOBS="$JOBS"} "$@"
}
