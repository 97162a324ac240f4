"""vestra_ui: a pygame user-interface library."""

# Kept equal to the version in pyproject.toml and meson.build (tests/test_package_metadata.py).
__version__ = "0.1.0"
