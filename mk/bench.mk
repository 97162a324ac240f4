# Benchmark of the fast_shapes rasterisers: `make bench` for the full run (a few minutes; writes
# benchmarks/results/), `make bench BENCH_ARGS=--quick` for a smoke run that only prints.
BENCH_STAMP := $(VENV)/.bench-extra
BENCH_ARGS  ?=

.PHONY: bench

# The bench extra (matplotlib, skia-python) on top of the environment that `make test` uses; the
# stamp is older than $(STAMP) whenever that environment has been reinstalled.
$(BENCH_STAMP): $(STAMP) pyproject.toml
	$(PY) -m pip install --quiet --no-build-isolation \
		-Cbuild-dir=$(BUILD_DIR) -e ".[test,$(PYGAME),bench]"
	touch $@

bench: $(BENCH_STAMP)
	$(PY) benchmarks/bench_shapes.py $(BENCH_ARGS)
