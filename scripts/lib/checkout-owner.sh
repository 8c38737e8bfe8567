# Sourced by the scripts that write into the checkout (setup, build, and
# through them run, test, package and bench).
#
# refuse_foreign_root: stops when root runs a script in a checkout that
# belongs to another user (through sudo or su). Whatever root made there
# (build/, ui/node_modules, .tools) would belong to root, and that user's
# next build could not write it. The scripts take root for apt-get only, and
# ask sudo for it themselves.
refuse_foreign_root() {
  local top owner name
  top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  owner=$(stat -c %u "$top")
  if [ "$(id -u)" -eq 0 ] && [ "$owner" -ne 0 ]; then
    name=$(id -nu "$owner" 2>/dev/null || echo "uid $owner")
    echo "$(basename "$0"): $top belongs to $name: run the scripts as $name, not as root." >&2
    echo "They use sudo for apt-get only, and files root made here would stop $name's next build." >&2
    exit 2
  fi
}
