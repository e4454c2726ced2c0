#!/usr/bin/env python3
"""Writes a large Litecoin mainnet descriptor wallet (SQLite) for app_import_bench, with the
record builders of the reader's fixture generators:

    bench/data/make_large_wallet.py <output file> [megabytes]

Eight descriptors (pkh, sh(wpkh), wpkh and tr on /0/* and /1/* of the BIP 44/49/84/86
accounts of the BIP test mnemonic), unencrypted, each used up to index 1,450, so that the
wallet core derives 1,500 addresses of each (12,000 in all) with its look-ahead of 50; then
"tx" records of deterministic filler bytes, 200 bytes to 16 KiB each as a long history
has them, until the file holds the given size (100 MB by default). Nothing here is checked
in: the benchmark writes it into a temporary folder when it starts.
"""

import hashlib
import os
import random
import sqlite3
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "walletdat", "tests", "generator"))

from make_fixtures import sha256d, text, var_bytes  # noqa: E402
from make_key_fixtures import (HARDENED, MNEMONIC, bip39_seed, der_private_key,  # noqa: E402
                               descriptor_record, hash160, master_key, public_key)

LITECOIN_MAINNET = 0xFBC0B6DB
USED_INDEX = 1450


def descriptor_records():
    root = master_key(bip39_seed(MNEMONIC))
    fingerprint = hash160(public_key(root.secret))[:4].hex()
    records = [
        (text("version"), struct.pack("<I", 169900)),
        (text("minversion"), struct.pack("<I", 169900)),
        (text("flags"), struct.pack("<Q", 0x400000004)),
    ]
    for kind, purpose in [("pkh", 44), ("sh(wpkh", 49), ("wpkh", 84), ("tr", 86)]:
        account = root.path([purpose + HARDENED, HARDENED, HARDENED])
        pub = public_key(account.secret)
        der = der_private_key(account.secret, pub)
        for chain in (0, 1):
            close = "))" if kind == "sh(wpkh" else ")"
            body = f"{kind}([{fingerprint}/{purpose}h/0h/0h]{account.xpub()}/{chain}/*{close}"
            ident = hashlib.sha256(body.encode()).digest()
            records.append(descriptor_record(body, ident, USED_INDEX, USED_INDEX))
            records.append((text("walletdescriptorkey") + ident + var_bytes(pub),
                            var_bytes(der) + sha256d(pub + der)))
    return records


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    path = sys.argv[1]
    size = int(sys.argv[2] if len(sys.argv) == 3 else 100) * 1_000_000
    if os.path.exists(path):
        os.remove(path)
    database = sqlite3.connect(path)
    signed = LITECOIN_MAINNET - (1 << 32)
    database.execute(f"PRAGMA application_id = {signed}")
    database.execute("PRAGMA user_version = 169900")
    database.execute("CREATE TABLE main(key BLOB PRIMARY KEY NOT NULL, value BLOB NOT NULL)")
    database.executemany("INSERT INTO main VALUES (?, ?)", descriptor_records())
    filler = random.Random(20261216)
    page_size = database.execute("PRAGMA page_size").fetchone()[0]
    while database.execute("PRAGMA page_count").fetchone()[0] * page_size < size:
        batch = []
        for _ in range(100):
            value = filler.randbytes(filler.randint(200, 16 * 1024))
            batch.append((text("tx") + filler.randbytes(32), value))
        database.executemany("INSERT INTO main VALUES (?, ?)", batch)
    database.commit()
    database.close()


if __name__ == "__main__":
    main()
