#!/usr/bin/env bash
# Runs lintian on the given .deb files: prints every error and warning, and fails on an error.
#
#   packaging/lint_debian_packages.sh PACKAGE.deb...
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 PACKAGE.deb..." >&2
  exit 2
fi
lintian --fail-on error --display-level '>=warning' "$@"
echo "lintian: no errors in $# packages"
