# SPDX-License-Identifier: MIT
# A proxy in front of a pulse protocol server, for the end-to-end tests: it
# does to micprobe's connections what the file MODE_FILE says when micprobe
# connects, and forwards everyone else's as they are. Modes: faithful, drip
# (a byte at a time), truncate and stop (half of the third frame, then a
# hang-up or silence), duplicate (every frame twice), corrupt (lies a reader
# can catch: lengths, values cut short), ports (a source claiming four
# billion ports).
#   pulse_proxy.py MODE_FILE LISTEN_PATH UPSTREAM_PATH
import random, socket, struct, sys, threading, time
mode_file, listen, upstream = sys.argv[1:4]
def exactly(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk: return None
        data += chunk
    return data
def upward(a, b):
    try:
        while (data := a.recv(65536)): b.sendall(data)
    except OSError: pass
def downward(a, b, mode):
    sent = 0
    try:
        while (header := exactly(a, 20)) is not None:
            payload = exactly(a, int.from_bytes(header[:4], "big"))
            if payload is None: break
            data = header + payload
            if mode == "drip":
                for i in range(len(data)):
                    b.sendall(data[i:i + 1])
                    if i % 64 == 0: time.sleep(0.0005)
                continue
            if mode == "duplicate":
                data += data
            elif mode == "corrupt" and sent >= 2:
                # Lies a reader can catch: a frame that claims more or less
                # than it holds, or an entry whose last values are garbage.
                kind = random.randrange(3)
                if kind == 0:
                    data = (len(payload) + random.randrange(1, 64)).to_bytes(4, "big") + data[4:]
                elif kind == 1 and len(payload) > 1:
                    data = (random.randrange(1, len(payload))).to_bytes(4, "big") + data[4:]
                else:
                    cut = random.randrange(1, min(8, len(payload)) + 1)
                    data = data[:len(data) - cut] + bytes([0xFF]) * cut
            elif mode == "ports":
                # A source without a card (card index, no ports, no active
                # port) that claims four billion ports instead.
                data = header + payload.replace(bytes.fromhex("4cffffffff4c000000004e"),
                                                bytes.fromhex("4cffffffff4cffffffff4e"), 1)
            elif mode in ("truncate", "stop") and sent >= 2:
                b.sendall(data[:len(data) // 2])
                if mode == "stop": time.sleep(600)
                break
            b.sendall(data)
            sent += 1
    except OSError: pass
    for s in (a, b):
        try: s.shutdown(socket.SHUT_RDWR)
        except OSError: pass
def peer_is_micprobe(sock):
    pid = struct.unpack("iII", sock.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, 12))[0]
    try: return open("/proc/%d/comm" % pid).read().strip() == "micprobe"
    except OSError: return False
server = socket.socket(socket.AF_UNIX); server.bind(listen); server.listen(64)
while True:
    client = server.accept()[0]
    mode = open(mode_file).read().strip() if peer_is_micprobe(client) else "faithful"
    up = socket.socket(socket.AF_UNIX); up.connect(upstream)
    threading.Thread(target=upward, args=(client, up), daemon=True).start()
    threading.Thread(target=downward, args=(up, client, mode), daemon=True).start()
