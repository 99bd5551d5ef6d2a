// Leaks the leak checker should not report in the sanitizer build. PoCL (the OpenCL driver that runs the GPU
// kernels on the processor in tests) never frees the compiler state of the first build of each kernel. Its
// libraries lack frame pointers, so the checker's quick stack walk ends inside them and the leaks can only be
// named by library; the OpenCL objects of our own code are held by owning handles that the GPU tests count.
//
// Not listed, though the checker reports it now and then: Qt Quick's software scene graph (Qt 6.4, which the
// headless tests draw with) frees a texture at the end of a frame once the picture it was made from has gone, and
// not when its window goes. The textures of the icons and pictures a window drew before it closed, with their
// pixmaps and images, are lost at exit with the render loop that kept them (the shell's main-window test, when the
// window had drawn before it closed: about 26 textures). The checker's quick stack walk ends at the first frame
// inside Qt's libraries (QImageData::create, QSGTexture::QSGTexture, QPixmap::fromImage), so a pattern that caught
// these would catch our own pictures' and textures' leaks as well.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpocl\n"
           "leak:libLLVM\n";
}

// The runtime's record of the thread-local blocks of libraries loaded at run time (PoCL and its compiler, here) is
// now and then left holding a block that is not one: with Debian's C library the checker then read a range such as
// 0x15c2-0x8000026c4 while it stopped the threads at exit, crashed, and failed the program with "LeakSanitizer has
// encountered a fatal error" although nothing had leaked (about one run in twelve of a test that opens the OpenCL
// driver). Without that record those blocks are not searched for pointers; what they hold belongs to the two
// libraries named above, whose allocations are not reported anyway. Our own thread-local values live in the programs'
// static blocks, which are still searched.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
