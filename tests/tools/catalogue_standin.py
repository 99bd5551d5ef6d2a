"""A stand-in for the sky catalogue's mirrors, one port per mirror on 127.0.0.1.

Usage: catalogue_standin.py LOG ROLE...

Each ROLE opens one port, in the order given:
  error          answers 500
  hang           reads the request and never answers, until the client hangs up
  answer=FILE    answers 200 with the bytes of FILE (read afresh for every request)
  trickle=FILE   answers 200 announcing FILE's length, then sends one line of it every half second
  redirect=N     answers 302 to the same target on role N's port, over plain http
  silent         should never be reached; any connection is logged like the others

The ports go to stdout as one JSON line ({"Ports": [...]}); every connection, request and hang-up goes to LOG as
one JSON line ({"Port": i, "Event": ..., ...}), i being the role's index. The server ends when stdin closes, so it
never outlives the test that started it.
"""

import json
import socket
import sys
import threading
import time

log_lock = threading.Lock()
PORTS = []


def log(path, **event):
    with log_lock:
        with open(path, "a", encoding="utf-8") as out:
            out.write(json.dumps(event) + "\n")


def read_request(connection):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = connection.recv(4096)
        if not chunk:
            return None
        data += chunk
    return data.split(b"\r\n", 1)[0].decode("latin-1")


def wait_for_hang_up(connection):
    while True:
        try:
            if not connection.recv(4096):
                return
        except OSError:
            return


def reply(connection, status, reason, body=b"", headers=()):
    head = f"HTTP/1.1 {status} {reason}\r\nContent-Length: {len(body)}\r\nConnection: close\r\n"
    for name, value in headers:
        head += f"{name}: {value}\r\n"
    connection.sendall(head.encode("latin-1") + b"\r\n" + body)


def serve(connection, index, role, log_path):
    opened = time.monotonic()
    log(log_path, Port=index, Event="connect")
    try:
        request = read_request(connection)
        if request is None:
            return
        method, target, _ = request.split(" ", 2)
        log(log_path, Port=index, Event="request", Method=method, Target=target)
        kind, _, argument = role.partition("=")
        if kind == "error":
            reply(connection, 500, "Internal Server Error", b"the catalogue is down\n")
        elif kind == "hang":
            wait_for_hang_up(connection)
            log(log_path, Port=index, Event="hang-up", Seconds=time.monotonic() - opened)
        elif kind == "answer":
            with open(argument, "rb") as answer:
                reply(connection, 200, "OK", answer.read(), [("Content-Type", "text/plain")])
        elif kind == "trickle":
            with open(argument, "rb") as answer:
                lines = answer.read().splitlines(keepends=True)
            head = f"HTTP/1.1 200 OK\r\nContent-Length: {sum(map(len, lines))}\r\nConnection: close\r\n\r\n"
            connection.sendall(head.encode("latin-1"))
            for number, line in enumerate(lines):
                connection.sendall(line)
                if number == 0:
                    log(log_path, Port=index, Event="sending")
                time.sleep(0.5)
        elif kind == "redirect":
            location = f"http://127.0.0.1:{PORTS[int(argument)]}{target}"
            reply(connection, 302, "Found", b"", [("Location", location)])
        else:
            reply(connection, 404, "Not Found")
    except OSError:
        log(log_path, Port=index, Event="hang-up", Seconds=time.monotonic() - opened)
    finally:
        connection.close()


def listen(listener, index, role, log_path):
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection, index, role, log_path), daemon=True).start()


def main():
    log_path = sys.argv[1]
    ports = PORTS
    for index, role in enumerate(sys.argv[2:]):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", 0))
        listener.listen(16)
        ports.append(listener.getsockname()[1])
        threading.Thread(target=listen, args=(listener, index, role, log_path), daemon=True).start()
    print(json.dumps({"Ports": ports}), flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
