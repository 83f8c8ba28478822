// Compiled only to build a shared precompiled header (see cmake/nurv.cmake).
