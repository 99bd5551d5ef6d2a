// Leaks the leak checker should not report in the sanitizer build. PoCL (the OpenCL driver that runs the GPU
// kernels on the processor in tests) never frees the compiler state of the first build of each kernel. Its
// libraries lack frame pointers, so the checker's quick stack walk ends inside them and the leaks can only be
// named by library; the OpenCL objects of our own code are held by owning handles that the GPU tests count.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpocl\n"
           "leak:libLLVM\n";
}
