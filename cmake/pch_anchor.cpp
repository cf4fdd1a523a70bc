// The one file of a library that only makes a precompiled header for others to reuse.
