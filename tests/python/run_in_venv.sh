#!/usr/bin/env bash
# Installs the Python module from this checkout into a scratch virtual environment that sees the
# system's packages (pytest, pybind11's headers, dask), with `pip install --no-build-isolation`, no
# index and warnings as errors, and runs tests/python against it. Debian's python3 builds it, as the
# system's packages are for that interpreter.
#
#   tests/python/run_in_venv.sh [PYTEST ARGUMENTS...]
set -euo pipefail
source_root=$(cd "$(dirname "$0")/../.." && pwd)
python=${CORVANE_PYTHON:-/usr/bin/python3}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$python" -m venv --system-site-packages "$scratch/venv"
# ccache, where there is one, for the library's sources.
if command -v ccache >/dev/null; then
  export CC="${CC:-ccache gcc}" CXX="${CXX:-ccache g++}"
fi
CORVANE_WERROR=1 "$scratch/venv/bin/pip" install --quiet --no-index --no-build-isolation "$source_root"
cd "$scratch"  # not the checkout: the module is imported from the environment, never from the sources
PYTHONDONTWRITEBYTECODE=1 "$scratch/venv/bin/python" -m pytest -p no:cacheprovider "$source_root/tests/python" "$@"
