// Platform layer: window, input, key-value store, paths, haptics and device facts.
