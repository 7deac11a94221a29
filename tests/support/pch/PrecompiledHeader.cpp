// Compiles the precompiled header that a group of test programs reuses; holds nothing itself.
