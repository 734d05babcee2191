#!/usr/bin/env python3
"""Hostile and real clients against a running development gateway, on loopback only.

usage: hostile_clients.py MODE PORT CA_FILE [ARGS]

  crowd      600 idle TLS connections from 127.0.0.2-127.0.0.11 and 200 half-open handshakes
             (a ClientHello, then nothing) from 127.0.0.1 are held while a real client from
             127.0.0.1 makes three requests; each must be answered within REAL_CLIENT_BOUND.
  oversize   a request that announces a body over the limit is refused with 413 at once.
  timeouts HANDSHAKE IDLE
             a silent connection and a half-open handshake are closed after about HANDSHAKE
             seconds, an idle TLS connection after about IDLE (the gateway's time-outs).

Prints one line per finding; exits 0 when every check holds, 1 otherwise.
"""
import resource
import socket
import ssl
import sys
import threading
import time

REAL_CLIENT_BOUND = 1.0  # seconds, connect to reply, for each real request
IDLE_ADDRESSES = ["127.0.0.%d" % n for n in range(2, 12)]
IDLE_PER_ADDRESS = 60
HALF_OPEN = 200
SOCKET_TIMEOUT = 10.0  # no single operation of this script waits longer


def context(ca_file):
    ctx = ssl.create_default_context(cafile=ca_file)
    ctx.check_hostname = False  # the server certificate names 127.0.0.1; we connect there
    return ctx


def tcp(port, source="127.0.0.1"):
    return socket.create_connection(("127.0.0.1", port), timeout=SOCKET_TIMEOUT,
                                    source_address=(source, 0))


def tls(ctx, port, source="127.0.0.1"):
    return ctx.wrap_socket(tcp(port, source), server_hostname="127.0.0.1")


def half_open(ctx, port):
    """A plain socket that has sent a ClientHello and will send nothing after it."""
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    handshake = ctx.wrap_bio(incoming, outgoing, server_hostname="127.0.0.1")
    try:
        handshake.do_handshake()
    except ssl.SSLWantReadError:
        pass
    sock = tcp(port)
    sock.sendall(outgoing.read())
    return sock


def status_of(sock):
    """The status code of the reply that arrives on the socket."""
    head = b""
    while b"\r\n" not in head:
        chunk = sock.recv(4096)
        if not chunk:
            break
        head += chunk
    parts = head.split(b" ", 2)
    return int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else 0


def real_request(ctx, port):
    """Connect, handshake, GET a page; returns (status, seconds)."""
    start = time.monotonic()
    try:
        with tls(ctx, port) as sock:
            sock.sendall(b"GET /KVETH/pages/readme.html HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                         b"Connection: close\r\n\r\n")
            status = status_of(sock)
    except OSError as error:  # refused, reset or timed out: not answered
        print("real request failed: %r" % error)
        status = 0
    return status, time.monotonic() - start


def open_in_threads(count, make):
    """Opens `count` connections with `make`, from a few threads; returns them and the errors."""
    made, errors, lock = [], [], threading.Lock()

    def work(n):
        for _ in range(n):
            try:
                conn = make()
                with lock:
                    made.append(conn)
            except OSError as error:
                with lock:
                    errors.append(error)

    threads = [threading.Thread(target=work, args=(count // 4 + (i < count % 4),)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return made, errors


def still_open(sock):
    """Whether the gateway has not closed this TLS connection (it never sends on its own)."""
    sock.setblocking(False)
    try:
        return sock.recv(1) != b""
    except (ssl.SSLWantReadError, BlockingIOError):
        return True
    except OSError:
        return False


def crowd(port, ca_file):
    ctx = context(ca_file)
    ok = True
    idle = []
    for address in IDLE_ADDRESSES:
        made, errors = open_in_threads(IDLE_PER_ADDRESS, lambda a=address: tls(ctx, port, a))
        idle += made
        if errors:
            print("idle connections from %s failed: %d (%s)" % (address, len(errors), errors[0]))
            ok = False
    hanging = [half_open(ctx, port) for _ in range(HALF_OPEN)]
    print("held: %d idle TLS connections, %d half-open handshakes" % (len(idle), len(hanging)))
    for attempt in range(3):
        status, seconds = real_request(ctx, port)
        print("real request %d: status %d in %.3f s (bound %.1f s)" %
              (attempt + 1, status, seconds, REAL_CLIENT_BOUND))
        ok = ok and status == 200 and seconds < REAL_CLIENT_BOUND
    # The idle connections stay under their address's bound: none was closed for another.
    closed = sum(1 for sock in idle if not still_open(sock))
    print("idle connections closed by the gateway: %d" % closed)
    ok = ok and closed == 0
    for sock in idle + hanging:
        sock.close()
    return ok


def oversize(port, ca_file):
    with tls(context(ca_file), port) as sock:
        start = time.monotonic()
        sock.sendall(b"POST /KVETH/api/doLogin HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     b"Content-Type: application/x-www-form-urlencoded\r\n"
                     b"Content-Length: 100000000\r\n\r\nid=")
        try:
            status = status_of(sock)
        except OSError as error:
            print("no answer: %r" % error)
            status = 0
        seconds = time.monotonic() - start
    print("announced 100000000 bytes: status %d in %.3f s" % (status, seconds))
    return status == 413 and seconds < 5.0


def lifetime(sock, opened):
    """Seconds from `opened` until the peer closes the socket; None if it stays open."""
    sock.settimeout(SOCKET_TIMEOUT)
    try:
        while sock.recv(4096):
            pass
    except socket.timeout:
        return None
    except OSError:
        pass
    return time.monotonic() - opened


def timeouts(port, ca_file, handshake, idle):
    """Each connection must last about its time-out: not much less, not much more."""
    ctx = context(ca_file)
    makers = [("silent connection", handshake, lambda: tcp(port)),
              ("half-open handshake", handshake, lambda: half_open(ctx, port)),
              ("idle TLS connection", idle, lambda: tls(ctx, port))]
    results = []

    def watch(name, bound, make):
        opened = time.monotonic()
        results.append((name, bound, lifetime(make(), opened)))

    threads = [threading.Thread(target=watch, args=m) for m in makers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    ok = True
    for name, bound, seconds in results:
        fits = seconds is not None and 0.8 * bound <= seconds < bound + 3.0
        print("%s: closed after %s s (time-out %.1f s)%s" %
              (name, "%.3f" % seconds if seconds is not None else "never", bound,
               "" if fits else "  <- wrong"))
        ok = ok and fits
    return ok


def main():
    mode, port, ca_file = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    if mode == "crowd":
        ok = crowd(port, ca_file)
    elif mode == "oversize":
        ok = oversize(port, ca_file)
    else:
        ok = timeouts(port, ca_file, float(sys.argv[4]), float(sys.argv[5]))
    print("PASS" if ok else "FAIL")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
