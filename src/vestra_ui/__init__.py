"""vestra_ui: a pygame user-interface library."""
