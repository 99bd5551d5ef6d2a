// Any bytes named .xisf must give a picture or one of the readers' two errors: never a crash, a read outside a
// buffer or another exception.
#include "FuzzInput.h"

#include "common/ReaderErrors.h"
#include "pictures/XisfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto path = halvorn::fuzz::WriteInput(data, size, ".xisf");
    halvorn::XisfReader::PeekPixelCount(path);
    try {
        halvorn::XisfReader::ReadHeaderOnly(path);
        halvorn::XisfReader::Read(path);
    } catch (const halvorn::InvalidDataException&) {
    } catch (const halvorn::NotSupportedException&) {
    }
    return 0;
}
