// libFuzzer target: scene files from arbitrary bytes. Every input is either
// refused with a message or read whole into a document that saves again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "document/scene_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Small limits keep single inputs quick; the checks are the same.
    TSceneReadLimits limits;
    limits.MaxEntryBytes = 16u << 20;
    limits.MaxTotalBytes = 64u << 20;
    limits.MaxJsonBytes = 4u << 20;
    limits.MaxPicturePixels = 1u << 20;
    limits.MaxObjects = 4096;
    const TSceneReadResult r = SceneFile_ReadMemory(data, size, limits);
    if (r.Ok() != (r.Document != nullptr) || r.Ok() != r.Message.empty()) std::abort();
    if (r.Ok()) {
        std::vector<uint8_t> again;
        if (!SceneFile_WriteMemory(*r.Document, &again).Ok()) std::abort();
    }
    return 0;
}
