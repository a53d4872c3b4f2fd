#!/usr/bin/env python3
"""A minimal RFB (VNC) client for the operator program's tests, on 127.0.0.1 only.

  rfb_client.py PORT types              print the security types the server offers
  rfb_client.py PORT keys PASSWORD K..  log in with VNC authentication, press and release each
                                        X keysym K (hex), or click at click:X,Y, then leave

Exit status: 0 done, 3 the server refused the password, 4 it offers no VNC authentication,
2 a protocol or connection failure.
"""
import socket
import struct
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, modes

try:
    from cryptography.hazmat.decrepit.ciphers.algorithms import TripleDES
except ImportError:
    from cryptography.hazmat.primitives.ciphers.algorithms import TripleDES


def recv_exact(s, n):
    data = b""
    while len(data) < n:
        chunk = s.recv(n - len(data))
        if not chunk:
            raise ConnectionError("connection closed")
        data += chunk
    return data


def des_response(password, challenge):
    # VNC authentication: DES of the challenge, keyed with the password's first eight bytes,
    # each byte's bits mirrored. Triple DES with one key repeated is single DES.
    key = bytes(int(f"{b:08b}"[::-1], 2) for b in password.encode("latin-1")[:8].ljust(8, b"\0"))
    enc = Cipher(TripleDES(key * 3), modes.ECB()).encryptor()
    return enc.update(challenge) + enc.finalize()


def offered_types(s):
    version = recv_exact(s, 12)
    if not version.startswith(b"RFB "):
        raise ConnectionError("not an RFB server")
    s.sendall(b"RFB 003.008\n")
    (count,) = struct.unpack("B", recv_exact(s, 1))
    if count == 0:
        (length,) = struct.unpack(">I", recv_exact(s, 4))
        raise ConnectionError(recv_exact(s, length).decode("latin-1"))
    return list(recv_exact(s, count))


def main():
    port = int(sys.argv[1])
    command = sys.argv[2]
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    types = offered_types(s)
    if command == "types":
        print(" ".join(str(t) for t in types))
        return 0
    if 2 not in types:
        return 4
    password = sys.argv[3]
    s.sendall(bytes([2]))
    s.sendall(des_response(password, recv_exact(s, 16)))
    (result,) = struct.unpack(">I", recv_exact(s, 4))
    if result != 0:
        return 3
    s.sendall(bytes([1]))  # ClientInit: shared
    _, _, _, length = struct.unpack(">HH16sI", recv_exact(s, 24))
    recv_exact(s, length)
    for k in sys.argv[4:]:
        if k.startswith("click:"):
            x, y = (int(v) for v in k[6:].split(","))
            for buttons in (0, 1, 0):
                s.sendall(struct.pack(">BBHH", 5, buttons, x, y))
            continue
        keysym = int(k, 16)
        for down in (1, 0):
            s.sendall(struct.pack(">BBxxI", 4, down, keysym))
    # A request and its answer: the server has read the keys before we leave.
    s.sendall(struct.pack(">BBHHHH", 3, 0, 0, 0, 1, 1))
    recv_exact(s, 1)
    s.close()
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (OSError, ConnectionError, struct.error) as e:
        print(e, file=sys.stderr)
        sys.exit(2)
