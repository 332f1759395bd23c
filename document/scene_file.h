// Scene files (.tvs): one self-contained file holding a TSceneDocument.
//
// The file is a zip archive with a human-readable scene.json (format name
// and version first; every object with its class, placement and parameters
// under the property protocol's names, every material, the environment, the
// render settings and the viewports), each fixed mesh as a little-endian
// binary blob under meshes/ and each texture picture under textures/, as a
// PNG for 8-bit RGBA and as a little-endian raw blob for any other pixel
// format. docs/scene-format.md describes it. Readers ignore keys they do
// not know, so older programs read newer files.
//
// Opening treats the file as outside input: every size, count, index and
// number is checked (parameters against the limits their setters apply), and
// a broken file is refused with a message saying what is wrong and where
// ("objects[3].Radius: not a finite number"). Nothing of an open
// document is touched: the result is a new document.
//
// Saving writes a temporary file beside the target and renames it over the
// target when it is complete; SceneFile_Save keeps the previous version as
// NAME.tvs.bak, SceneFile_SaveCopy (autosave) touches nothing but its own
// path.
//
// Threads: any thread, one call per document at a time; a document is only
// read while it is saved.
#ifndef TORVANE_DOCUMENT_SCENE_FILE_H
#define TORVANE_DOCUMENT_SCENE_FILE_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "document/document_status.h"
#include "document/scene_document.h"

// The format name and the version this program writes.
inline constexpr const char* kSceneFormatName = "torvane-scene";
inline constexpr uint32_t kSceneFormatVersion = 1;
inline constexpr const char* kSceneFileExtension = ".tvs";

// What the reader accepts at most.
struct TSceneReadLimits {
    uint64_t MaxFileBytes = 4ull << 30;  // the file itself
    uint64_t MaxEntryBytes = 2ull << 30; // one archive entry, unpacked
    uint64_t MaxTotalBytes = 8ull << 30; // all entries read, unpacked
    uint64_t MaxJsonBytes = 256ull << 20;
    uint64_t MaxPicturePixels = uint64_t(16384) * 16384; // per texture picture
    uint32_t MaxObjects = 1u << 20;
};

struct TSceneReadResult : TDocumentResult {
    std::unique_ptr<TSceneDocument> Document; // set exactly when Ok()
};

// Reads a scene file (DOC_E_READ when it cannot be read at all).
TSceneReadResult SceneFile_Read(const std::filesystem::path& path,
                                const TSceneReadLimits& limits = {});
// Reads a scene file held in memory.
TSceneReadResult SceneFile_ReadMemory(const void* data, size_t size,
                                      const TSceneReadLimits& limits = {});

// The file's bytes for document. Fails (DOC_E_FORMAT) when a value cannot be
// written, such as a position that is not finite, naming it.
TDocumentResult SceneFile_WriteMemory(const TSceneDocument& document, std::vector<uint8_t>* out);
// Saves document to path; the previous file stays as SceneFile_BackupPath(path).
TDocumentResult SceneFile_Save(const TSceneDocument& document, const std::filesystem::path& path);
// Saves document to path without keeping a backup (autosave).
TDocumentResult SceneFile_SaveCopy(const TSceneDocument& document,
                                   const std::filesystem::path& path);
// NAME.tvs -> NAME.tvs.bak.
std::filesystem::path SceneFile_BackupPath(const std::filesystem::path& path);

// The folder autosaves go to: $XDG_DATA_HOME/torvane3d/autosave, or
// ~/.local/share/torvane3d/autosave (created when missing). Empty when
// neither is known or the folder cannot be made.
std::filesystem::path SceneFile_AutosaveFolder();

#endif
