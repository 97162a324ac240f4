# The documentation's pictures and the package's typed face.
#
# `make docs` draws the pictures of README.md and docs/api.md into docs/images/ with the package
# itself (tools/render_docs.py); tests/test_docs.py fails while a committed picture differs from
# what the package draws. `make verifytypes` asks pyright whether every symbol the installed
# package exports has a known type, starting from the top package's py.typed; `make typecheck`
# runs it too. The checker reads the package from src (the editable install's import hook is
# invisible to it) with this environment's Python, and ignores what other packages leave untyped.

.PHONY: docs verifytypes

docs: $(STAMP)
	$(PY) tools/render_docs.py docs/images

# TYPECHECK_STAMP comes from mk/demo.mk, which make reads before this file.
verifytypes: $(TYPECHECK_STAMP)
	PYTHONPATH=src $(VENV)/bin/basedpyright --pythonpath $(PY) --ignoreexternal --verifytypes vestra_ui

typecheck: verifytypes
