#!/usr/bin/env bash
# Makes ltc-regtest-4000-keys-encrypted.dat: a legacy Berkeley DB wallet of Debian's
# litecoind on regtest with 4,000 receiving keys, encrypted, copied with backupwallet.
# Usage: make_encrypted_wallet.sh <output file>
set -euo pipefail
out="$(realpath -m "$1")"
datadir="$(mktemp -d)"
trap 'litecoin-cli -datadir="$datadir" -regtest stop >/dev/null 2>&1 || true; sleep 2; rm -rf "$datadir"' EXIT
cat >"$datadir/litecoin.conf" <<CONF
regtest=1
server=1
listen=0
dnsseed=0
fixedseeds=0
keypool=1
[regtest]
rpcbind=127.0.0.1
rpcallowip=127.0.0.1
rpcport=19555
CONF
# A home of its own: Debian's litecoind wrapper writes ~/.litecoin/litecoin.conf and DB_CONFIG.
HOME="$datadir" litecoind -datadir="$datadir" -daemon >/dev/null
cli() { litecoin-cli -datadir="$datadir" -regtest -rpcwait "$@"; }
cli createwallet bench false false "" false false >/dev/null
for _ in $(seq 4000); do cli -rpcwallet=bench getnewaddress >/dev/null; done
cli -rpcwallet=bench encryptwallet "bench-passphrase" >/dev/null
cli -rpcwallet=bench backupwallet "$out"
