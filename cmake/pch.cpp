// Empty: a library of this file alone carries precompiled headers that other targets reuse.
