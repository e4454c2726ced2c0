#!/usr/bin/env python3
"""Writes the generated wallets of the key, descriptor and address tests into
walletdat/tests/data/generated/ (files "keys-*"), with what the tests expect of them in
keys-fixtures.json.

The keys come from the BIP 84 / BIP 86 test mnemonic, so the wpkh and tr chains must give
the addresses those BIPs list; the other expectations are computed here, apart from the
reader.  Storage goes through make_fixtures.py (db5.3_load, sqlite3); encryption through the
openssl tool.  The outputs are committed; run this again only to change them:

    walletdat/tests/generator/make_key_fixtures.py
"""

import hashlib
import hmac
import json
import os
import struct
import subprocess

from make_fixtures import Wallet, sha256d, text, var_bytes, write_bdb, write_sqlite

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "data", "generated"))

# secp256k1
P = 2**256 - 2**32 - 977
N = 0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141
G = (0x79BE667EF9DCBBAC55A06295CE870B07029BFCDB2DCE28D959F2815B16F81798,
     0x483ADA7726A3C4655DA4FBFC0E1108A8FD17B448A68554199C47D08FFB10D4B8)


def point_add(a, b):
    if a is None:
        return b
    if b is None:
        return a
    if a[0] == b[0] and (a[1] + b[1]) % P == 0:
        return None
    if a == b:
        slope = 3 * a[0] * a[0] * pow(2 * a[1], -1, P) % P
    else:
        slope = (b[1] - a[1]) * pow(b[0] - a[0], -1, P) % P
    x = (slope * slope - a[0] - b[0]) % P
    return x, (slope * (a[0] - x) - a[1]) % P


def point_mul(k, point=G):
    result = None
    while k:
        if k & 1:
            result = point_add(result, point)
        point = point_add(point, point)
        k >>= 1
    return result


def serialize_point(point, compressed=True):
    x = point[0].to_bytes(32, "big")
    if compressed:
        return bytes([2 + (point[1] & 1)]) + x
    return b"\x04" + x + point[1].to_bytes(32, "big")


def public_key(secret, compressed=True):
    return serialize_point(point_mul(int.from_bytes(secret, "big")), compressed)


def hash160(data):
    return hashlib.new("ripemd160", hashlib.sha256(data).digest()).digest()


# BIP 32
HARDENED = 0x80000000


class ExtendedKey:
    def __init__(self, secret, chain_code, depth=0, parent=b"\x00" * 4, child=0):
        self.secret, self.chain_code, self.depth, self.parent, self.child = secret, chain_code, depth, parent, child

    def derive(self, index):
        if index >= HARDENED:
            data = b"\x00" + self.secret + struct.pack(">I", index)
        else:
            data = public_key(self.secret) + struct.pack(">I", index)
        mac = hmac.new(self.chain_code, data, hashlib.sha512).digest()
        secret = ((int.from_bytes(mac[:32], "big") + int.from_bytes(self.secret, "big")) % N).to_bytes(32, "big")
        return ExtendedKey(secret, mac[32:], self.depth + 1, hash160(public_key(self.secret))[:4], index)

    def path(self, indices):
        key = self
        for index in indices:
            key = key.derive(index)
        return key

    def xpub(self):
        payload = (bytes.fromhex("0488B21E") + bytes([self.depth]) + self.parent + struct.pack(">I", self.child)
                   + self.chain_code + public_key(self.secret))
        return base58check(payload)


def bip39_seed(mnemonic):
    return hashlib.pbkdf2_hmac("sha512", mnemonic.encode(), b"mnemonic", 2048)


def master_key(seed):
    mac = hmac.new(b"Bitcoin seed", seed, hashlib.sha512).digest()
    return ExtendedKey(mac[:32], mac[32:])


# Encodings
B58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"


def base58check(payload):
    data = payload + sha256d(payload)[:4]
    n = int.from_bytes(data, "big")
    out = ""
    while n:
        n, r = divmod(n, 58)
        out = B58[r] + out
    return "1" * (len(data) - len(data.lstrip(b"\x00"))) + out


BECH32 = "qpzry9x8gf2tvdw0s3jn54khce6mua7l"


def bech32_polymod(values):
    generators = [0x3B6A57B2, 0x26508E6D, 0x1EA119FA, 0x3D4233DD, 0x2A1462B3]
    chk = 1
    for v in values:
        top = chk >> 25
        chk = (chk & 0x1FFFFFF) << 5 ^ v
        for i in range(5):
            chk ^= generators[i] if (top >> i) & 1 else 0
    return chk


def segwit_address(hrp, version, program):
    acc, bits, data = 0, 0, [version]
    for byte in program:
        acc = acc << 8 | byte
        bits += 8
        while bits >= 5:
            bits -= 5
            data.append(acc >> bits & 31)
    if bits:
        data.append(acc << (5 - bits) & 31)
    constant = 1 if version == 0 else 0x2BC830A3
    expanded = [ord(c) >> 5 for c in hrp] + [0] + [ord(c) & 31 for c in hrp]
    polymod = bech32_polymod(expanded + data + [0] * 6) ^ constant
    checksum = [(polymod >> 5 * (5 - i)) & 31 for i in range(6)]
    return hrp + "1" + "".join(BECH32[d] for d in data + checksum)


def tagged_hash(tag, data):
    tag_hash = hashlib.sha256(tag.encode()).digest()
    return hashlib.sha256(tag_hash + tag_hash + data).digest()


def address(kind, secret):
    pub = public_key(secret)
    if kind == "pkh":
        return base58check(b"\x00" + hash160(pub))
    if kind == "sh(wpkh":
        return base58check(b"\x05" + hash160(b"\x00\x14" + hash160(pub)))
    if kind == "wpkh":
        return segwit_address("bc", 0, hash160(pub))
    point = point_mul(int.from_bytes(secret, "big"))
    if point[1] & 1:
        point = (point[0], P - point[1])
    tweak = int.from_bytes(tagged_hash("TapTweak", point[0].to_bytes(32, "big")), "big")
    output = point_add(point, point_mul(tweak))
    return segwit_address("bc", 1, output[0].to_bytes(32, "big"))


DESCSUM_INPUT = "0123456789()[],'/*abcdefgh@:$%{}IJKLMNOPQRSTUVWXYZ&+-.;<=>?!^_|~ijklmnopqrstuvwxyzABCDEFGH`#\"\\ "


def descriptor_checksum(body):
    def polymod(c, v):
        top = c >> 35
        c = (c & 0x7FFFFFFFF) << 5 ^ v
        for i, g in enumerate([0xF5DEE51989, 0xA9FDCA3312, 0x1BAB10E32D, 0x3706B1677A, 0x644D626FFD]):
            c ^= g if (top >> i) & 1 else 0
        return c

    c, groups = 1, []
    for ch in body:
        v = DESCSUM_INPUT.index(ch)
        c = polymod(c, v & 31)
        groups.append(v >> 5)
        if len(groups) == 3:
            c = polymod(c, groups[0] * 9 + groups[1] * 3 + groups[2])
            groups = []
    if len(groups) == 1:
        c = polymod(c, groups[0])
    elif len(groups) == 2:
        c = polymod(c, groups[0] * 3 + groups[1])
    for _ in range(8):
        c = polymod(c, 0)
    c ^= 1
    return body + "#" + "".join(BECH32[(c >> 5 * (7 - i)) & 31] for i in range(8))


# Wallet encryption
def aes256_cbc_encrypt(key, iv, plain):
    return subprocess.run(["openssl", "enc", "-aes-256-cbc", "-K", key.hex(), "-iv", iv.hex()],
                          input=plain, capture_output=True, check=True).stdout


def encrypt_master_key(passphrase, salt, iterations, master):
    digest = hashlib.sha512(passphrase.encode() + salt).digest()
    for _ in range(iterations - 1):
        digest = hashlib.sha512(digest).digest()
    return aes256_cbc_encrypt(digest[:32], digest[32:48], master)


def encrypt_secret(master, secret, pub):
    return aes256_cbc_encrypt(master, sha256d(pub)[:16], secret)


def der_private_key(secret, pub):
    # The reader reads only up to the secret; the parameters and public key follow as in a node's.
    body = b"\x02\x01\x01\x04\x20" + secret + b"\xa0\x81\x85" + b"\x00" * 0x85 + b"\xa1\x24\x03\x22\x00" + pub
    return b"\x30\x81" + bytes([len(body)]) + body


MNEMONIC = "abandon " * 11 + "about"
PASSPHRASE = "fixture-pass"
MASTER = hashlib.sha256(b"walletdat key fixtures master key").digest()
SALT = bytes.fromhex("0123456789abcdef")
ITERATIONS = 1000


def mkey(method=0, master=MASTER):
    return (text("mkey") + struct.pack("<I", 1),
            var_bytes(encrypt_master_key(PASSPHRASE, SALT, ITERATIONS, master)) + var_bytes(SALT)
            + struct.pack("<II", method, ITERATIONS) + var_bytes(b""))


def descriptor_record(body, ident, next_index, range_end):
    return (text("walletdescriptor") + ident,
            text(descriptor_checksum(body)) + struct.pack("<Qiii", 1700000000, next_index, 0, range_end))


def bip_descriptor_wallet():
    """pkh, sh(wpkh), wpkh and tr descriptors on /0/* and /1/* of the BIP 44/49/84/86
    accounts, each account key stored encrypted."""
    root = master_key(bip39_seed(MNEMONIC))
    fingerprint = hash160(public_key(root.secret))[:4].hex()
    w = Wallet()
    w.add(text("version"), struct.pack("<I", 169900))
    w.add(text("minversion"), struct.pack("<I", 169900))
    w.add(text("flags"), struct.pack("<Q", 0x60000000C))
    w.add(*mkey())
    expected = []
    for kind, purpose in [("pkh", 44), ("sh(wpkh", 49), ("wpkh", 84), ("tr", 86)]:
        account = root.path([purpose + HARDENED, HARDENED, HARDENED])
        pub = public_key(account.secret)
        for chain in (0, 1):
            close = "))" if kind == "sh(wpkh" else ")"
            body = f"{kind}([{fingerprint}/{purpose}h/0h/0h]{account.xpub()}/{chain}/*{close}"
            ident = hashlib.sha256(body.encode()).digest()
            w.add(*descriptor_record(body, ident, 2, 9))
            w.add(text("walletdescriptorckey") + ident + var_bytes(pub),
                  var_bytes(encrypt_secret(MASTER, account.secret, pub)))
            chain_key = account.derive(chain)
            expected.append({
                "descriptor": descriptor_checksum(body),
                "change": chain == 1,
                "addresses": [address(kind, chain_key.derive(i).secret) for i in range(3)],
            })
    return w, expected


def skip_wallet():
    """One descriptor per skip reason, unencrypted, beside one plain-key descriptor that
    derives and one legacy key."""
    root = master_key(bip39_seed(MNEMONIC))
    account = root.path([84 + HARDENED, HARDENED, HARDENED])
    xpub = account.xpub()
    other = root.path([84 + HARDENED, HARDENED, 1 + HARDENED]).xpub()
    plain = hashlib.sha256(b"plain key").digest()
    plain_pub = public_key(plain)
    plain_hex = plain_pub.hex()
    uncompressed_hex = public_key(plain, False).hex()
    legacy = hashlib.sha256(b"legacy key").digest()
    legacy_pub = public_key(legacy)
    cases = [
        (f"wsh(pkh({xpub}/0/*))", "only pkh, wpkh, sh(wpkh) and key-path tr descriptors are derived"),
        (f"tr({xpub}/0/*,{{pk({plain_hex})}})", "script trees and multi-key descriptors are not derived"),
        (f"wpkh({xpub}/<0;1>/*)", "multipath descriptors are not derived"),
        (f"wpkh([d34db33f/84h{xpub}/0/*)", "unterminated key origin"),
        (f"wpkh({plain_hex[2:]})", "unrecognised key"),
        (f"wpkh({xpub}/0//*)", "bad derivation step"),
        (f"wpkh({xpub}/0/*/)", "wildcard is not last in the path"),
        (f"wpkh({plain_hex}/0)", "derivation from a plain key"),
        (f"wpkh({uncompressed_hex})", "uncompressed key in a segwit descriptor"),
        (f"wpkh({other}/0/*)", "no private key in the wallet"),
        (f"wpkh({plain_hex})", None),
    ]
    w = Wallet()
    w.add(text("version"), struct.pack("<I", 169900))
    w.add(text("key") + var_bytes(legacy_pub),
          var_bytes(der_private_key(legacy, legacy_pub)) + sha256d(legacy_pub + der_private_key(legacy, legacy_pub)))
    expected = []
    for i, (body, reason) in enumerate(cases):
        # Record order follows the id, so ids are chosen to keep the cases in order.
        ident = bytes([i]) + hashlib.sha256(body.encode()).digest()[1:]
        w.add(*descriptor_record(body, ident, 0, 0))
        w.add(text("walletdescriptorkey") + ident + var_bytes(public_key(account.secret)),
              var_bytes(der_private_key(account.secret, public_key(account.secret)))
              + sha256d(public_key(account.secret) + der_private_key(account.secret, public_key(account.secret))))
        if reason is None:
            der = der_private_key(plain, plain_pub)
            w.add(text("walletdescriptorkey") + ident + var_bytes(plain_pub), var_bytes(der) + sha256d(plain_pub + der))
        expected.append({"descriptor": descriptor_checksum(body), "reason": reason})
    derived = [{"descriptor": None, "address": a} for a in
               (base58check(b"\x00" + hash160(legacy_pub)), base58check(b"\x05" + hash160(b"\x00\x14" + hash160(legacy_pub))),
                segwit_address("bc", 0, hash160(legacy_pub)))]
    derived.append({"descriptor": len(cases) - 1, "address": segwit_address("bc", 0, hash160(plain_pub))})
    return w, expected, derived


def legacy_encrypted_wallet(method, with_master_key):
    secret = hashlib.sha256(b"encrypted legacy key").digest()
    pub = public_key(secret)
    w = Wallet()
    w.add(text("version"), struct.pack("<I", 169900))
    w.add(text("ckey") + var_bytes(pub), var_bytes(encrypt_secret(MASTER, secret, pub)))
    if with_master_key:
        w.add(*mkey(method))
    w.add(text("name") + text("1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMH"), text("main"))
    return w


def main():
    os.makedirs(DATA, exist_ok=True)
    descriptors, expected_chains = bip_descriptor_wallet()
    files = []
    for big_endian in (False, True):
        name = f"keys-bip-{'be' if big_endian else 'le'}.dat"
        write_bdb(descriptors, os.path.join(DATA, name), 4096, big_endian)
        files.append(name)
    write_sqlite(descriptors, os.path.join(DATA, "keys-bip.sqlite"), 0xF9BEB4D9)
    files.append("keys-bip.sqlite")

    skips, expected_skips, skip_keys = skip_wallet()
    write_sqlite(skips, os.path.join(DATA, "keys-skips.sqlite"), 0xF9BEB4D9)
    write_bdb(legacy_encrypted_wallet(1, True), os.path.join(DATA, "keys-method-1.dat"), 4096, False)
    write_bdb(legacy_encrypted_wallet(0, False), os.path.join(DATA, "keys-no-master-key.dat"), 4096, False)

    with open(os.path.join(DATA, "keys-fixtures.json"), "w") as out:
        json.dump({
            "passphrase": PASSPHRASE,
            "masterKey": MASTER.hex(),
            "bip": {"files": files, "nextIndex": 2, "rangeEnd": 9, "chains": expected_chains},
            "skips": {"file": "keys-skips.sqlite", "descriptors": expected_skips, "keys": skip_keys},
            "methodOne": "keys-method-1.dat",
            "noMasterKey": "keys-no-master-key.dat",
        }, out, indent=1)
        out.write("\n")


if __name__ == "__main__":
    main()
