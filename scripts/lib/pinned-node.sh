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
