# Sourced by every script that runs node or npm. The front-end is built and
# tested only with the Node and npm pinned in scripts/node, which
# scripts/setup installs into .tools/node: a machine's own node may be
# Debian's 18 (too old for the toolchain) or some other version, and builds
# should not depend on which one happens to be there.
CORVANE_NODE_BIN="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/.tools/node/node_modules/.bin"
case ":$PATH:" in
  *":$CORVANE_NODE_BIN:"*) ;;
  *) export PATH="$CORVANE_NODE_BIN:$PATH" ;;
esac
# That Node trusts only the certificate authorities built into it, where
# Debian's own node, apt and git trust the system's store (which also holds
# the machine's own authorities, such as a company proxy's): give it that
# store too, unless the user already named one.
if [ -z "${NODE_EXTRA_CA_CERTS:-}" ] && [ -r /etc/ssl/certs/ca-certificates.crt ]; then
  export NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt
fi
