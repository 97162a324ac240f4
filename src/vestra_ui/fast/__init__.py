"""Native-speed helpers of vestra_ui."""
