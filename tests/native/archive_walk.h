// A small reader of 3DM archives for tests, independent of the writer's code: it walks the
// chunk structure checking every length and CRC, and decodes a mesh record's face list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace archive_test {

uint32_t U32At(const std::string& bytes, uint64_t at);
uint64_t U64At(const std::string& bytes, uint64_t at);

struct ArchiveWalk {
    std::vector<std::string> problems;            // empty for a well-formed archive
    std::vector<uint32_t> topLevel;               // typecodes of the file's chunks, in order
    std::vector<std::string> attributesPayloads;  // one per object
    std::vector<std::string> layerPayloads;
    std::vector<std::string> objectClassData;  // one per object: the object's own fields
    std::vector<std::string> previewPayloads;  // compressed preview pictures of the properties table
};

// Checks the start section, the chunks (each length within its parent, each CRC) and the end
// mark, which must close the file and record its length.
ArchiveWalk WalkArchive(const std::string& bytes, int version);

struct MeshFaceList {
    int vertexCount = 0;
    int faceCount = 0;
    int indexWidth = 0;        // bytes per stored vertex index
    std::vector<int> indices;  // four per face
};

// The face list of a mesh's class data (mesh format 3.5 or 3.8); false if it does not fit.
bool DecodeMeshFaces(const std::string& classData, MeshFaceList& faces);

// A preview picture as the properties table stores it: a device-independent bitmap.
struct PreviewBitmap {
    int headerSize = 0, width = 0, height = 0, planes = 0, bitsPerPixel = 0, compression = 0, imageSize = 0;
    int coloursUsed = 0;
    std::string rows;  // the stored pixel rows, bottom row first

    // Red, green and blue of pixel (x, y), y counted from the top; 24-bit bitmaps only.
    void Rgb(int x, int y, unsigned char rgb[3]) const;
};

// Decodes a compressed preview chunk's payload (CRC excluded): the 40-byte information header
// and one compressed buffer of the rows, whose size, CRC and (deflated) nested chunk must hold
// and whose size must be the header's image size. Returns what is wrong, or an empty text.
std::string DecodePreview(const std::string& payload, int version, PreviewBitmap& bitmap);

}  // namespace archive_test
