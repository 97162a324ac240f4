# Benchmarks of the fast_shapes rasterisers: `make bench` for the full run (a few minutes; writes
# benchmarks/results/), `make bench BENCH_ARGS=--quick` for a smoke run that only prints.
# `make bench-kernels` times the kernels alone (C++, no Python) and `make bench-module-cost` the
# module's own part of a call; `make bench` runs both first.

.PHONY: bench bench-kernels bench-module-cost bench-draw-call

BENCH_ARGS ?=

# matplotlib and skia-python come from the `bench` extra, read from pyproject.toml so that the pins
# live in one place; installing only the extra leaves the editable build untouched. The stamp is
# older than $(STAMP) whenever the environment has been reinstalled.
BENCH_STAMP := $(VENV)/.bench

$(BENCH_STAMP): $(STAMP) pyproject.toml
	$(PY) -m pip install --quiet $$($(PY) -c 'import tomllib; \
		print(" ".join(tomllib.load(open("pyproject.toml", "rb"))["project"]["optional-dependencies"]["bench"]))')
	touch $@

# Runs benchmarks/$(1).py and prints its report; a full run (not --quick) also keeps it in
# benchmarks/results/$(1).txt.
bench_report = out=benchmarks/results/$(1).txt; $(PY) benchmarks/$(1).py $(filter --quick,$(BENCH_ARGS)) \
	> $$out.tmp; status=$$?; cat $$out.tmp; \
	if [ $$status -eq 0 ] && [ -z "$(filter --quick,$(BENCH_ARGS))" ]; then mv $$out.tmp $$out; else rm -f $$out.tmp; fi; \
	exit $$status

bench-kernels: $(STAMP)
	$(PY) benchmarks/bench_kernels.py $(BENCH_ARGS)

bench-module-cost: $(BENCH_STAMP)
	$(PY) benchmarks/bench_module_cost.py $(BENCH_ARGS)

# What one draw call costs beyond its pixels; prints only (pin it to a core with taskset).
bench-draw-call: $(STAMP)
	$(PY) benchmarks/bench_draw_call.py $(filter --quick,$(BENCH_ARGS))

bench: bench-kernels bench-module-cost $(BENCH_STAMP)
	$(PY) benchmarks/bench_shapes.py $(BENCH_ARGS)
	$(call bench_report,bench_public)
	$(call bench_report,bench_draw)
	$(call bench_report,bench_formats)
	$(call bench_report,bench_paints)
	$(call bench_report,bench_frame)
