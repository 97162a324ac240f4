#!/bin/sh
# Prints the path of a working Python interpreter of the version given (default 3.13), or
# explains what is missing and exits 1: sh tools/find-python.sh [3.X].
# Order: $PYTHON, python3.X on PATH, pyenv's 3.X, /usr/bin/python3.X. Each candidate is
# run once, because a pyenv shim can exist on PATH and still fail.
version=${1:-3.13}
case "$version" in
    3.[0-9]|3.[0-9][0-9]) ;;
    *) echo "find-python.sh: expected a version such as 3.13, got '$version'" >&2; exit 2 ;;
esac
minor=${version#3.}

works() {
    [ -n "$1" ] && "$1" -c "import sys, venv; sys.exit(sys.version_info[:2] != (3, $minor))" >/dev/null 2>&1
}

if [ -n "${PYTHON:-}" ]; then
    if works "$PYTHON"; then echo "$PYTHON"; exit 0; fi
    echo "PYTHON=$PYTHON is set but is not a working Python $version with venv." >&2
    exit 1
fi

candidates="python$version"
if command -v pyenv >/dev/null 2>&1; then
    root=$(pyenv root 2>/dev/null)
    for dir in "$root"/versions/"$version"*; do
        [ -x "$dir/bin/python$version" ] && candidates="$candidates $dir/bin/python$version"
    done
fi
for dir in "${PYENV_ROOT:-$HOME/.pyenv}"/versions/"$version"*; do
    [ -x "$dir/bin/python$version" ] && candidates="$candidates $dir/bin/python$version"
done
candidates="$candidates /usr/bin/python$version"

for cand in $candidates; do
    if works "$cand"; then command -v "$cand" || echo "$cand"; exit 0; fi
done

cat >&2 <<MSG
No working Python $version was found. This needs CPython $version with its venv module
and development headers. Tried: \$PYTHON, python$version on PATH, pyenv's $version versions and
/usr/bin/python$version. Install one (for example \`pyenv install $version\`, or your system's
python$version, python$version-venv and python$version-dev packages), or point PYTHON at it:
    make test PYTHON=/path/to/python$version
MSG
exit 1
