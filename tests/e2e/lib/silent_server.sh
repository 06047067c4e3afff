# SPDX-License-Identifier: MIT
# A process that listens on Unix sockets, accepts every connection and never
# answers: one process behind all its sockets, so that the pid behind each
# is the same, as a compositor's is behind its Wayland and IPC sockets.
#   silent_server_start PATH...   (waits until every socket exists; sets SILENT_PID)

silent_server_start() {
    e2e_spawn python3 -c '
import os, select, socket, sys
listeners = []
for path in sys.argv[1:]:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(path); s.listen(16); os.chmod(path, 0o777)
    listeners.append(s)
held = []
while True:
    for s in select.select(listeners, [], [])[0]:
        held.append(s.accept()[0])
' "$@"
    SILENT_PID=$!
    local path
    for path in "$@"; do e2e_wait_until 15 test -S "$path" || return 1; done
}
