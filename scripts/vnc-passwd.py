#!/usr/bin/env python3
"""Writes a VNC password file (the format of `x11vnc -storepasswd` and `-rfbauth`).

    scripts/vnc-passwd.py FILE < password

The password is read from standard input, so that it never stands on a command line (where
every local user can read it in the process list); the file is made readable by its owner only.
The format is the classic one: the first eight bytes of the password, padded with zeros, under
DES with the fixed key every VNC program uses (an obfuscation, not a protection: keep the file
private).
"""
import os
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, modes

try:
    from cryptography.hazmat.decrepit.ciphers.algorithms import TripleDES
except ImportError:  # older python3-cryptography
    from cryptography.hazmat.primitives.ciphers.algorithms import TripleDES

# The VNC key {23,82,107,6,35,78,88,7} with each byte's bits mirrored, as DES libraries take it.
KEY = bytes([0xE8, 0x4A, 0xD6, 0x60, 0xC4, 0x72, 0x1A, 0xE0])


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    password = sys.stdin.buffer.readline().rstrip(b"\r\n")
    if not password:
        sys.stderr.write("vnc-passwd: an empty password\n")
        return 1
    block = password[:8].ljust(8, b"\0")
    # Triple DES with one key three times is single DES.
    enc = Cipher(TripleDES(KEY * 3), modes.ECB()).encryptor()
    data = enc.update(block) + enc.finalize()
    fd = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
