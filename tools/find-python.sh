#!/bin/sh
# Prints the path of a working Python 3.13 interpreter, or explains what is missing.
# Order: $PYTHON, python3.13 on PATH, pyenv's 3.13, /usr/bin/python3.13. Each candidate is
# run once, because a pyenv shim can exist on PATH and still fail.
works() {
    [ -n "$1" ] && "$1" -c 'import sys, venv; sys.exit(sys.version_info[:2] != (3, 13))' >/dev/null 2>&1
}

if [ -n "${PYTHON:-}" ]; then
    if works "$PYTHON"; then echo "$PYTHON"; exit 0; fi
    echo "PYTHON=$PYTHON is set but is not a working Python 3.13 with venv." >&2
    exit 1
fi

candidates="python3.13"
if command -v pyenv >/dev/null 2>&1; then
    root=$(pyenv root 2>/dev/null)
    for dir in "$root"/versions/3.13*; do
        [ -x "$dir/bin/python3.13" ] && candidates="$candidates $dir/bin/python3.13"
    done
fi
for dir in "${PYENV_ROOT:-$HOME/.pyenv}"/versions/3.13*; do
    [ -x "$dir/bin/python3.13" ] && candidates="$candidates $dir/bin/python3.13"
done
candidates="$candidates /usr/bin/python3.13"

for cand in $candidates; do
    if works "$cand"; then command -v "$cand" || echo "$cand"; exit 0; fi
done

cat >&2 <<'MSG'
No working Python 3.13 was found. This project needs CPython 3.13 with its venv module
and development headers. Tried: $PYTHON, python3.13 on PATH, pyenv's 3.13 versions and
/usr/bin/python3.13. Install one (for example `pyenv install 3.13`, or your system's
python3.13, python3.13-venv and python3.13-dev packages), or point PYTHON at it:
    make test PYTHON=/path/to/python3.13
MSG
exit 1
