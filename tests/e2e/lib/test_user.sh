# SPDX-License-Identifier: MIT
# Compositors that refuse to run as root (sway) run as an unprivileged user
# of the tests' own, created when missing. Sets TEST_USER and AS_TEST_USER,
# the command prefix that runs a command as that user (empty when the
# script does not run as root), and makes the work folder passable for it.

E2E_TEST_USER_NAME=${E2E_TEST_USER_NAME:-e2e-desktop}

e2e_test_user() {
    AS_TEST_USER=()
    TEST_USER=$(id -un)
    [ "$(id -u)" -eq 0 ] || return 0
    if ! id "$E2E_TEST_USER_NAME" >/dev/null 2>&1; then
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
            "$E2E_TEST_USER_NAME" || return 1
    fi
    TEST_USER=$E2E_TEST_USER_NAME
    AS_TEST_USER=(setpriv --reuid "$(id -u "$TEST_USER")" --regid "$(id -g "$TEST_USER")" --clear-groups)
    chmod 711 "$E2E_DIR"  # passable, not readable, so the user reaches its own folders in it
}

# A 0700 folder of the test user's, for XDG_RUNTIME_DIR.
e2e_user_runtime_dir() {
    local dir="$E2E_DIR/$1"
    mkdir -m 700 "$dir" && chown "$TEST_USER:" "$dir" && echo "$dir"
}
