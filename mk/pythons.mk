# `draw` on the older CPython versions the package supports (`make test-pythons`): for each of
# OLDER_PYTHONS that tools/find-python.sh finds on this machine, an environment of its own
# (.venv-3.X, built in build/.venv-3.X), the package installed editable with pygame and the test
# extra, and the suite, in which the tests of fast_shapes and _public (built for CPython 3.13
# alone) skip. A version the machine lacks is skipped with a note, not failed.

.PHONY: test-pythons

OLDER_PYTHONS ?= 3.10 3.11 3.12

# PYTHON is cleared for the inner runs: it names the 3.13 interpreter, when set.
test-pythons:
	@for v in $(OLDER_PYTHONS); do \
		if PYTHON= sh tools/find-python.sh $$v >/dev/null 2>&1; then \
			echo "test-pythons: Python $$v"; \
			$(MAKE) --no-print-directory test VENV=.venv-$$v PYTHON_VERSION=$$v PYTHON= || exit 1; \
		else \
			echo "test-pythons: no working Python $$v on this machine, skipped"; \
		fi; \
	done
