"""The demo gallery (`python -m vestra_ui.fast.shapes`) and the window that shows it."""
