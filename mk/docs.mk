# The package's typed face: `make verifytypes` asks pyright whether every symbol the package
# exports has a known type, starting from the top package's py.typed; `make typecheck` runs it
# too. The checker reads the package from src (the editable install's import hook is invisible to
# it) with this environment's Python, and ignores what other packages leave untyped.

.PHONY: verifytypes

# TYPECHECK_STAMP comes from mk/demo.mk, which make reads before this file.
verifytypes: $(TYPECHECK_STAMP)
	PYTHONPATH=src $(VENV)/bin/basedpyright --pythonpath $(PY) --ignoreexternal --verifytypes vestra_ui

typecheck: verifytypes
