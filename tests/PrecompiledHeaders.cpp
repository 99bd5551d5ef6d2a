// The test programs' precompiled headers are built with this file's target, which compiles with the options every
// test program has (tests/CMakeLists.txt); the file itself holds nothing.
