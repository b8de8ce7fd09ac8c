#!/usr/bin/env bash
# Completes bmpflip command lines through the bash completion script and compares the answers with
# the expected ones; given the tool, also checks that every option of bmpflip --help is completed.
#
#   tests/tool/bash_completion_test.sh COMPLETION_SCRIPT [BMPFLIP]
set -u
completion_script=$1
tool=${2:+$(realpath "$2")}
# shellcheck source=../../packaging/bash-completion/bmpflip
source "$completion_script"

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
mkdir pictures
touch a.bmp B.BMP notes.txt "with space.bmp" -- -odd.bmp pictures/c.bmp pictures/d.png

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# The answers for a command line whose last word is being completed, sorted, joined by "|".
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _bmpflip 2>/dev/null
  local IFS='|'
  printf '%s' "$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd'|')"
}

# command line (words split at ","; the last one is being completed) -> expected answers
cases=(
  "bmpflip,--ho                  -> --horizontal"
  "bmpflip,--ma                  -> --max-pixels"
  "bmpflip,-V                    -> -V"
  "bmpflip,                      -> B.BMP|a.bmp|pictures|with space.bmp"
  "bmpflip,a.bmp,p               -> pictures"
  "bmpflip,pictures/             -> pictures/c.bmp"
  "bmpflip,--info,n              -> "
  "bmpflip,--output-dir,         -> pictures"
  "bmpflip,--output-dir,=        -> pictures"
  "bmpflip,--output-dir,=,p      -> pictures"
  "bmpflip,--output-dir,=,x      -> "
  "bmpflip,--output-dir=p        -> --output-dir=pictures"
  "bmpflip,--info,=,w            -> with space.bmp"
  "bmpflip,--info=p              -> --info=pictures"
  "bmpflip,--jobs,=,             -> "
  "bmpflip,--st                  -> --strict"
  "bmpflip,--fi                  -> --fill-missing"
  "bmpflip,--re                  -> --resave"
  "bmpflip,--direction,          -> "
  "bmpflip,--max-pixels,         -> "
  "bmpflip,-j,                   -> "
  "bmpflip,--jobs,               -> "
  "bmpflip,--,-                  -> -odd.bmp"
)
for case in "${cases[@]}"; do
  line=${case%%->*}
  line=${line%"${line##*[! ]}"}
  expected=${case#*-> }
  IFS=',' read -r -a words <<<"$line"
  # read drops the empty last field that a trailing comma stands for: put it back.
  [[ $line == *, ]] && words+=("")
  actual=$(complete_words "${words[@]}")
  [[ $actual == "$expected" ]] || fail "'${line//,/ }': expected '$expected', got '$actual'"
done

if [[ -n $tool ]]; then
  help_text=$("$tool" --help) || fail "$tool --help exited with $?"
  for option in $(grep -o -e '--[a-z][a-z-]*' <<<"$help_text" | sort -u); do
    [[ "|$(complete_words bmpflip "$option")|" == *"|$option|"* ]] \
      || fail "$option is in bmpflip --help but is not completed"
  done
fi

echo "bash completion: $((${#cases[@]} - failures)) cases right, $failures failures"
[[ $failures -eq 0 ]]
