// Placeholder translation unit until the reader's modules land.
