// Any bytes named .dng must give a frame or one of the readers' two errors: never a crash, a read outside a buffer
// or another exception. The bytes go through LibRaw's parser and decoders first, then through the reader's layout
// checks and mosaic copy.
#include "FuzzInput.h"

#include "common/ReaderErrors.h"
#include "pictures/raw/RawReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto path = halvorn::fuzz::WriteInput(data, size, ".dng");
    halvorn::RawReader::PeekPixelCount(path);
    try {
        halvorn::RawReader::Load(path, true);
    } catch (const halvorn::InvalidDataException&) {
    } catch (const halvorn::NotSupportedException&) {
    }
    return 0;
}
