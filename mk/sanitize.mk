# The whole suite against an extension built with AddressSanitizer and UndefinedBehaviorSanitizer
# (`make sanitize`), and under the interpreter's development mode with its debug allocator
# (`make test-devmode`).
#
# The sanitized build gets its own environment and build folder and is installed as a wheel, not
# editable: an editable install would rebuild on import, running the compilers with the sanitizer
# runtime preloaded. The interpreter itself is not instrumented, so the runtime is preloaded; leak
# detection at exit is off (the interpreter keeps its objects to the end), every report is fatal,
# and reports are also written to files, so that one from a subprocess fails the target too.

SAN_VENV    ?= .venv-sanitize
SAN_BUILD   ?= build/$(notdir $(SAN_VENV))
SAN_PY      := $(SAN_VENV)/bin/python
SAN_STAMP   := $(SAN_VENV)/.installed-$(PYGAME)
SAN_REPORTS := $(abspath $(SAN_BUILD))/reports
SAN_SOURCES := meson.build pyproject.toml $(shell find src -name '*.cpp' -o -name '*.hpp' -o -name '*.py' -o -name meson.build)
SAN_RUNTIME  = $(shell g++ -print-file-name=libasan.so)
SAN_ENV      = LD_PRELOAD=$(SAN_RUNTIME) \
	ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:abort_on_error=0:log_path=$(SAN_REPORTS)/asan \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$(SAN_REPORTS)/ubsan

.PHONY: sanitize test-devmode

$(SAN_VENV)/bin/python:
	@py=$$(sh tools/find-python.sh $(PYTHON_VERSION)) || exit 1; \
	echo "Creating $(SAN_VENV) with $$py"; \
	"$$py" -m venv $(SAN_VENV)

$(SAN_STAMP): $(SAN_VENV)/bin/python $(SAN_SOURCES)
	$(SAN_PY) -m pip install --quiet --upgrade pip
	$(SAN_PY) -m pip install --quiet "meson-python>=0.16,<0.23" "meson>=1.4" ninja "numpy>=2.0,<3"
	$(SAN_PY) -m pip install --quiet --no-build-isolation -Cbuild-dir=$(SAN_BUILD) \
		-Csetup-args=-Dbuildtype=debugoptimized \
		-Csetup-args=-Db_sanitize=address,undefined -Csetup-args=-Db_lundef=false \
		"-Csetup-args=-Dcpp_args=-fno-sanitize-recover=all -fno-omit-frame-pointer" \
		".[test,$(PYGAME)]"
	rm -f $(SAN_VENV)/.installed-*
	touch $@

sanitize: $(SAN_STAMP)
	@test -f "$(SAN_RUNTIME)" || { echo "libasan.so not found by g++"; exit 1; }
	rm -rf $(SAN_REPORTS) && mkdir -p $(SAN_REPORTS)
	@# The suite must run against the sanitized build, not against a copy in src/.
	cd tests && $(SAN_ENV) ../$(SAN_PY) -c 'import sys; \
		from vestra_ui.fast.shapes import fast_shapes as m; \
		built = open(m.__file__, "rb").read(); \
		sys.exit(0 if b"__asan_report" in built and "site-packages" in m.__file__ else \
		         "fast_shapes is not the sanitized build: " + m.__file__)'
	@status=0; $(SAN_ENV) $(SAN_PY) -m pytest -p no:cacheprovider $(PYTEST_PARALLEL) $(PYTEST_ARGS) || status=$$?; \
	if [ -n "$$(ls -A $(SAN_REPORTS))" ]; then \
		cat $(SAN_REPORTS)/*; echo "sanitize: sanitizer reports above"; exit 1; \
	fi; \
	exit $$status

test-devmode: $(STAMP)
	PYTHONMALLOC=debug $(PY) -X dev -W error -m pytest -p no:cacheprovider $(PYTEST_PARALLEL) $(PYTEST_ARGS)
