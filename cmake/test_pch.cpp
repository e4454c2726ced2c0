// Carries the precompiled test headers.
