#!/usr/bin/env bash
# Runs lintian on the given .deb files with every tag shown, informational and pedantic ones
# included, and fails on an error or a warning.
#
#   packaging/lint_debian_packages.sh PACKAGE.deb...
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 PACKAGE.deb..." >&2
  exit 2
fi
lintian --fail-on error,warning --display-info --pedantic "$@"
echo "lintian: no errors or warnings in $# packages"
