#!/usr/bin/env python3
"""Writes the reader's generated wallet fixtures into walletdat/tests/data/.

Each fixture is a set of key/value records of a synthetic wallet, stored as a Berkeley DB
B-tree file through db5.3_load (Debian package db5.3-util) or as an SQLite database through
the sqlite3 tool.  The outputs are committed, so neither tool is needed to run the tests;
run this again only to change the fixtures:

    walletdat/tests/generator/make_fixtures.py

It also writes the seed corpus of the B-tree reader's fuzzer (fuzz/corpus/bdb/).  db5.3_load
gives every file a fresh file id, so a second run changes those bytes and nothing else.
"""

import hashlib
import json
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "data", "generated"))
FUZZ_SEEDS = os.path.normpath(os.path.join(HERE, "..", "..", "..", "fuzz", "corpus", "bdb"))


def compact_size(n):
    if n < 253:
        return bytes([n])
    if n <= 0xFFFF:
        return b"\xfd" + struct.pack("<H", n)
    if n <= 0xFFFFFFFF:
        return b"\xfe" + struct.pack("<I", n)
    return b"\xff" + struct.pack("<Q", n)


def var_bytes(b):
    return compact_size(len(b)) + b


def text(s):
    return var_bytes(s.encode())


def sha256d(b):
    return hashlib.sha256(hashlib.sha256(b).digest()).digest()


def filler(label, n):
    """Deterministic bytes that look random."""
    out = b""
    counter = 0
    while len(out) < n:
        out += hashlib.sha256(f"{label}/{counter}".encode()).digest()
        counter += 1
    return out[:n]


def public_key(label, compressed=True):
    body = filler("pub/" + label, 64)
    if compressed:
        return bytes([2 + (body[0] & 1)]) + body[:32]
    return b"\x04" + body


def der_private_key(label):
    # A stand-in of the usual length; the reader keeps it as stored.
    return b"\x30\x81\xd3\x02\x01\x01\x04\x20" + filler("priv/" + label, 206)


class Wallet:
    """Records in the order they are written, each with whether the reader counts it."""

    def __init__(self):
        self.records = []

    def add(self, key, value, recognised=True):
        self.records.append((key, value, recognised))


def standard_wallet():
    w = Wallet()
    w.add(text("version"), struct.pack("<I", 169900))
    w.add(text("minversion"), struct.pack("<I", 159900))
    w.add(text("flags"), struct.pack("<Q", 0x40000000C))
    w.add(text("hdchain"), struct.pack("<iI", 3, 12) + filler("seed", 20) + struct.pack("<I", 7))
    w.add(text("bestblock"), struct.pack("<i", 210000) + b"\x00")
    for i, (compressed, checksum) in enumerate([(True, "good"), (False, "none"), (True, "zero")]):
        pub = public_key(f"key{i}", compressed)
        der = der_private_key(f"key{i}")
        value = var_bytes(der)
        if checksum == "good":
            value += sha256d(pub + der)
        elif checksum == "zero":
            value += bytes(32)
        w.add(text("key") + var_bytes(pub), value)
        w.add(text("keymeta") + var_bytes(pub),
              struct.pack("<iQ", 10 if i != 1 else 1, 1600000000 + i) + text(f"m/0'/0'/{i}'") + filler("fp", 20))
    for i in range(2):
        pub = public_key(f"ckey{i}")
        secret = filler(f"csecret{i}", 48)
        w.add(text("ckey") + var_bytes(pub), var_bytes(secret) + sha256d(secret))
    w.add(text("mkey") + struct.pack("<I", 1),
          var_bytes(filler("mkey", 48)) + var_bytes(filler("salt", 8)) + struct.pack("<II", 0, 25000) + b"\x00")
    addresses = ["1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2", "bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"]
    for i, address in enumerate(addresses):
        w.add(text("name") + text(address), text(f"label {i} \u00e9"))
        w.add(text("purpose") + text(address), text("receive"))
    for i, kind in enumerate(["wpkh", "tr"]):
        ident = filler(f"desc{i}", 32)
        descriptor = f"{kind}([d34db33f/84h/0h/0h]xpub6Cx{i}/0/*)#abcdefg{i}"
        w.add(text("walletdescriptor") + ident,
              text(descriptor) + struct.pack("<Qiii", 1700000000 + i, 5 + i, 0, 1000))
        pub = public_key(f"dkey{i}")
        if i == 0:
            der = der_private_key(f"dkey{i}")
            w.add(text("walletdescriptorkey") + ident + var_bytes(pub), var_bytes(der) + sha256d(pub + der))
        else:
            w.add(text("walletdescriptorckey") + ident + var_bytes(pub), var_bytes(filler("dcsecret", 48)))
    # A transaction big enough to lie on a chain of overflow pages.
    w.add(text("tx") + filler("txid", 32), filler("rawtx", 30 * 1024))
    w.add(text("zz_unknown_type"), b"\x01", recognised=False)
    # A type string whose length is written non-canonically: skipped, not counted.
    w.add(b"\xfd\x03\x00key" + b"\x02" * 4, b"\x00", recognised=False)
    return w


def deep_wallet():
    """Thousands of records: with small pages a B-tree of several levels, whose long keys
    sharing a long prefix make separator keys that lie on overflow pages."""
    w = Wallet()
    w.add(text("version"), struct.pack("<I", 169900))
    for i in range(2000):
        w.add(text("tx") + filler(f"deep-txid{i}", 32), filler(f"deep-tx{i}", 40 + i % 50))
    for i in range(150):
        address = "t" * 180 + f"{i:05d}"
        w.add(text("name") + text(address), text(f"n{i}"))
    return w


def seed_wallets():
    """Small files for the B-tree reader's fuzzer: few pages, each shape once."""
    tiny = Wallet()
    tiny.add(text("version"), struct.pack("<I", 169900))
    tiny.add(text("key") + var_bytes(public_key("seed")), var_bytes(der_private_key("seed")))
    overflow = Wallet()
    overflow.add(text("version"), struct.pack("<I", 169900))
    overflow.add(text("tx") + filler("seed-txid", 32), filler("seed-tx", 1500))
    two_levels = Wallet()
    for i in range(40):
        two_levels.add(text("name") + text("n" * 150 + f"{i:03d}"), text(f"label{i}"))
    return {"tiny": tiny, "overflow": overflow, "two-levels": two_levels}


def sorted_digest(records):
    h = hashlib.sha256()
    for key, value, _ in sorted(records, key=lambda r: r[0]):
        h.update(struct.pack("<I", len(key)) + key + struct.pack("<I", len(value)) + value)
    return h.hexdigest()


def write_bdb(wallet, path, page_size, big_endian):
    lines = ["VERSION=3", "format=bytevalue", "database=main", "type=btree", "HEADER=END"]
    for key, value, _ in sorted(wallet.records, key=lambda r: r[0]):
        lines.append(" " + key.hex())
        lines.append(" " + value.hex())
    lines.append("DATA=END")
    if os.path.exists(path):
        os.remove(path)
    command = ["db5.3_load", "-c", f"db_pagesize={page_size}"]
    if big_endian:
        command += ["-c", "db_lorder=4321"]
    subprocess.run(command + [path], input="\n".join(lines) + "\n", text=True, check=True)
    # What a clean close leaves: every page's log sequence number at file 0, offset 1.
    subprocess.run(["db5.3_load", "-r", "lsn", path], check=True)


def write_sqlite(wallet, path, application_id):
    if os.path.exists(path):
        os.remove(path)
    signed = application_id - (1 << 32) if application_id >= 1 << 31 else application_id
    sql = [f"PRAGMA application_id = {signed};", "PRAGMA user_version = 169900;",
           "CREATE TABLE main(key BLOB PRIMARY KEY NOT NULL, value BLOB NOT NULL);", "BEGIN;"]
    for key, value, _ in sorted(wallet.records, key=lambda r: r[0]):
        sql.append(f"INSERT INTO main VALUES (X'{key.hex()}', X'{value.hex()}');")
    sql.append("COMMIT;")
    with tempfile.NamedTemporaryFile("w", suffix=".sql", delete=False) as script:
        script.write("\n".join(sql) + "\n")
    try:
        subprocess.run(["sqlite3", path, f".read {script.name}"], check=True)
    finally:
        os.remove(script.name)


def main():
    os.makedirs(DATA, exist_ok=True)
    standard = standard_wallet()
    deep = deep_wallet()
    fixtures = []

    def note(name, records_of, storage, **extra):
        fixtures.append({
            "file": name,
            "storage": storage,
            "pairs": len(records_of.records),
            "recognised": sum(1 for r in records_of.records if r[2]),
            "sortedPairsSha256": sorted_digest(records_of.records),
            **extra,
        })

    for page_size, big_endian in [(4096, False), (4096, True), (512, False), (65536, False)]:
        order = "be" if big_endian else "le"
        name = f"standard-{order}-{page_size}.dat"
        write_bdb(standard, os.path.join(DATA, name), page_size, big_endian)
        note(name, standard, "berkeleyDb", pageSize=page_size, bigEndian=big_endian, wallet="standard")
    for big_endian in [False, True]:
        order = "be" if big_endian else "le"
        name = f"deep-{order}-512.dat"
        write_bdb(deep, os.path.join(DATA, name), 512, big_endian)
        note(name, deep, "berkeleyDb", pageSize=512, bigEndian=big_endian, wallet="deep")
    write_sqlite(standard, os.path.join(DATA, "standard.sqlite"), 0xFBC0B6DB)
    note("standard.sqlite", standard, "sqlite", wallet="standard", network="mainnet")
    write_sqlite(standard, os.path.join(DATA, "standard-regtest.sqlite"), 0xFABFB5DA)
    note("standard-regtest.sqlite", standard, "sqlite", wallet="standard", network="regtest")

    os.makedirs(FUZZ_SEEDS, exist_ok=True)
    for name, wallet in seed_wallets().items():
        for big_endian in [False, True]:
            order = "be" if big_endian else "le"
            write_bdb(wallet, os.path.join(FUZZ_SEEDS, f"{name}-{order}.dat"), 512, big_endian)

    with open(os.path.join(DATA, "fixtures.json"), "w") as out:
        json.dump({"fixtures": fixtures}, out, indent=1)
        out.write("\n")


if __name__ == "__main__":
    main()
