# Distributions for an index: `make dist` builds the sdist and, from that sdist, the wheel, into
# dist/, then checks both (metadata rendering with twine, wheel layout with check-wheel-contents,
# sdist contents and classifiers with tools/check_dist.py).
#
# The build runs without isolation, in the environment that already holds the build tools, so
# that no second download of them is needed; the wheel comes from the unpacked sdist, which shows
# that the sdist holds everything building needs.

.PHONY: dist

DIST_DIR   := dist
DIST_STAMP := $(VENV)/.dist

$(DIST_STAMP): $(STAMP) pyproject.toml
	$(PY) -m pip install --quiet $$($(PY) -c 'import tomllib; \
		print(" ".join(tomllib.load(open("pyproject.toml", "rb"))["project"]["optional-dependencies"]["dist"]))')
	touch $@

dist: $(DIST_STAMP)
	rm -rf $(DIST_DIR)
	$(PY) -m build --no-isolation --outdir $(DIST_DIR) .
	$(PY) -m twine check --strict $(DIST_DIR)/*
	$(PY) -m check_wheel_contents $(DIST_DIR)/*.whl
	$(PY) tools/check_dist.py $(DIST_DIR)
