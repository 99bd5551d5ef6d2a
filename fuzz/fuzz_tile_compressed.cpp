// Any bytes read as FITS, tile-compressed or not, must give a picture or one of the readers' two errors: never a
// crash, a read outside a buffer or another exception.
#include "FuzzInput.h"

#include "common/ReaderErrors.h"
#include "pictures/FitsReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto path = halvorn::fuzz::WriteInput(data, size, ".fits");
    halvorn::FitsReader::PeekPixelCount(path);
    try {
        halvorn::FitsReader::ReadHeaderOnly(path);
        halvorn::FitsReader::Read(path);
    } catch (const halvorn::InvalidDataException&) {
    } catch (const halvorn::NotSupportedException&) {
    }
    return 0;
}
