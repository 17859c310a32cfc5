#!/usr/bin/env python3
"""Relays TCP connections from 127.0.0.1:0 to 127.0.0.1:UPSTREAM, holding every
chunk DELAY_MS milliseconds in each direction, as a wire of that one-way latency
would. The kernel here has no netem; this stands in for it.

    delay_relay.py UPSTREAM_PORT DELAY_MS PORT_FILE

Writes the port it listens on to PORT_FILE (whole, by a rename) once it accepts.
Chunks are forwarded in order and never held longer than their own delay, so the
wire adds latency and takes no bandwidth away. Threads, not an event loop: an
event loop rounds its timers to whole milliseconds, a sleeping thread does not.
"""
import collections
import os
import socket
import sys
import threading
import time


def pump(source, sink, delay):
    """Reads from source and writes each chunk to sink once it is `delay` old."""
    queue = collections.deque()
    ready = threading.Condition()

    def reader():
        try:
            while True:
                chunk = source.recv(1 << 16)
                with ready:
                    queue.append((time.monotonic() + delay, chunk))
                    ready.notify()
                if not chunk:
                    return
        except OSError:
            with ready:
                queue.append((0.0, b""))
                ready.notify()

    threading.Thread(target=reader, daemon=True).start()
    try:
        while True:
            with ready:
                while not queue:
                    ready.wait()
                due, chunk = queue.popleft()
            left = due - time.monotonic()
            if left > 0:
                time.sleep(left)
            if not chunk:
                break
            sink.sendall(chunk)
    except OSError:
        pass
    try:
        sink.shutdown(socket.SHUT_WR)
    except OSError:
        pass


def serve(client, upstream_port, delay):
    upstream = socket.create_connection(("127.0.0.1", upstream_port))
    for s in (client, upstream):
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    there = threading.Thread(target=pump, args=(client, upstream, delay), daemon=True)
    there.start()
    pump(upstream, client, delay)
    there.join()
    client.close()
    upstream.close()


def main():
    upstream_port, delay_ms, port_file = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3]
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    with open(port_file + ".new", "w") as out:
        out.write(f"{listener.getsockname()[1]}\n")
    os.rename(port_file + ".new", port_file)
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve, args=(client, upstream_port, delay_ms / 1000.0),
                         daemon=True).start()


if __name__ == "__main__":
    main()
