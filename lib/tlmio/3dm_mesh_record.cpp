#include "tlmio/3dm_mesh_record.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "tlmio/3dm_compressed_array.h"
#include "tlmio/3dm_obsolete_fields.h"
#include "tlmio/side_task.h"

namespace tlmio {

namespace {

constexpr Uuid kMeshClassId = MakeUuid(0x4ED7D4E4, 0xE947, 0x11D3, 0xBFE50010830122F0ull);
constexpr uint32_t kMeshObjectType = 0x20;
constexpr double kUnsetValue = -1.23432101234321e+308;
// Bytes of a record besides its faces and arrays (chunk headers, fixed fields): a lower bound
// for size checks, and an upper bound for reserving.
constexpr uint64_t kRecordFixedBytes = 256;
constexpr uint64_t kRecordOverhead = 1024;

// Layout versions of the records and chunks written here.
constexpr RecordVersion kMeshVersion{3, 5};
constexpr RecordVersion kMeshVersionWithDoubles{3, 8};  // adds n-gons and double-precision vertices
constexpr RecordVersion kMappingTagVersion{1, 1};
constexpr RecordVersion kFullAttributesVersion{1, 8};
constexpr RecordVersion kCompactAttributesVersion{2, 13};
constexpr RecordVersion kRenderingAttributesVersion{1, 3};

static_assert(sizeof(ON_3fPoint) == 12 && sizeof(ON_3fVector) == 12, "arrays are stored as they lie in memory");
static_assert(sizeof(ON_MeshFace) == 16, "four 32-bit indices per face");

int FaceIndexWidth(int vertexCount)
{
    return vertexCount < 256 ? 1 : vertexCount < 65536 ? 2 : 4;
}

// Narrowed faces are appended in pieces, so that a buffer that writes out as it goes never
// holds the whole list.
constexpr int kFacesAtATime = 1 << 14;

template <class Index>
void AppendFaces(ChunkBuffer& out, const ON_MeshFace* faces, int count)
{
    for (int first = 0; first < count; first += kFacesAtATime) {
        const int end = count - first < kFacesAtATime ? count : first + kFacesAtATime;
        uint8_t* dst = out.Extend(std::size_t(end - first) * sizeof(Index[4]));
        for (int i = first; i < end; ++i, dst += sizeof(Index[4])) {
            // In range for the width: checked by IsWritableMesh.
            const Index face[4] = {Index(faces[i].vi[0]), Index(faces[i].vi[1]), Index(faces[i].vi[2]),
                                   Index(faces[i].vi[3])};
            std::memcpy(dst, face, sizeof face);
        }
    }
}

void AppendFaceList(ChunkBuffer& out, const ON_Mesh& mesh)
{
    const int width = FaceIndexWidth(mesh.VertexCount());
    out.I32(width);
    const ON_MeshFace* faces = mesh.m_F.Array();
    switch (width) {
        case 1:
            AppendFaces<uint8_t>(out, faces, mesh.FaceCount());
            break;
        case 2:
            AppendFaces<uint16_t>(out, faces, mesh.FaceCount());
            break;
        default:
            out.Bytes(faces, std::size_t(mesh.FaceCount()) * sizeof(ON_MeshFace));
            break;
    }
}

// Rounds away from the box's inside, as OpenNURBS does, so that readers trusting the stored
// box never find a vertex outside it.
float OutwardFloat(double value, bool isMinimum)
{
    const double kScale = 1.0 / 16777216.0;  // 2^-24
    const bool shrink = (value > 0) == isMinimum;
    return static_cast<float>(value == 0 ? 0.0 : value * (shrink ? 1.0 - kScale : 1.0 + kScale));
}

bool IsFiniteBox(const ON_BoundingBox& box)
{
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(box.m_min[k]) || !std::isfinite(box.m_max[k]))
            return false;
    return box.IsValid();
}

void AppendEmptyFloatBox(ChunkBuffer& out)
{
    const float box[6] = {1, 1, 1, -1, -1, -1};
    out.Bytes(box, sizeof box);
}

void AppendVertexFloatBox(ChunkBuffer& out, const ON_BoundingBox& box)
{
    if (!IsFiniteBox(box)) {
        AppendEmptyFloatBox(out);  // readers then compute the box themselves
        return;
    }
    for (int k = 0; k < 3; ++k)
        out.F32(OutwardFloat(box.m_min[k], true));
    for (int k = 0; k < 3; ++k)
        out.F32(OutwardFloat(box.m_max[k], false));
}

void AppendVertexDoubleBox(ChunkBuffer& out, const ON_BoundingBox& box)
{
    const bool known = IsFiniteBox(box);
    for (int k = 0; k < 3; ++k)
        out.F64(known ? box.m_min[k] : kUnsetValue);
    for (int k = 0; k < 3; ++k)
        out.F64(known ? box.m_max[k] : kUnsetValue);
}

// The mapping tag of a mesh without texture coordinates: no mapping, identity transform.
void AppendEmptyMappingTag(ChunkBuffer& out)
{
    out.BeginVersionedChunk(kMappingTagVersion);
    out.Id(kNilUuid);
    out.I32(0);  // CRC of the mapped coordinates
    for (int i = 0; i < 16; ++i)
        out.F64(i % 5 == 0 ? 1.0 : 0.0);
    out.I32(0);  // mapping type
    out.EndChunk();
}

// The vertices and, when there are any, the normals. Deflating dominates the writer's time: a
// large normal array is packed on its own thread while the caller packs the vertices.
void AppendPackedArrays(ChunkBuffer& out, const ON_Mesh& mesh, const detail::WriterTuning& tuning)
{
    const std::size_t arrayBytes = std::size_t(mesh.VertexCount()) * 12;
    const bool hasNormals = mesh.HasVertexNormals();
    PackedArray normals;
    SideTask normalTask(hasNormals && arrayBytes >= tuning.smallestArrayForThread, [&]() {
        if (hasNormals)
            normals = PackArray(mesh.m_N.Array(), arrayBytes, tuning.zlibLevel);
    });
    AppendArrayPacking(out, mesh.m_V.Array(), arrayBytes, tuning.zlibLevel);
    normalTask.Finish();
    if (hasNormals)
        AppendPackedArray(out, normals);
    else
        out.U32(0);
}

void AppendMeshPayload(ChunkBuffer& out, const ON_Mesh& mesh, const ArchiveFormat& format,
                       const detail::WriterTuning& tuning)
{
    const int vertexCount = mesh.VertexCount();
    const ON_BoundingBox box = mesh.BoundingBox();
    out.Version(format.UsesMeshFormat38() ? kMeshVersionWithDoubles : kMeshVersion);
    out.I32(vertexCount);
    out.I32(mesh.FaceCount());
    for (int i = 0; i < 8; ++i)
        out.F64(kUnsetValue);  // packed texture and surface domains
    out.F64(0);                // surface scale
    out.F64(0);
    AppendVertexFloatBox(out, box);
    AppendEmptyFloatBox(out);  // normals
    const float emptyTextureBox[4] = {1, 1, -1, -1};
    out.Bytes(emptyTextureBox, sizeof emptyTextureBox);
    out.I32(-1);  // closed: unknown, readers work it out
    out.U8(0);    // no mesh parameters
    out.U32(0);   // no curvature statistics
    AppendFaceList(out, mesh);
    if (vertexCount > 0) {
        AppendPackedArrays(out, mesh, tuning);
        out.U32(0);  // texture coordinates
        out.U32(0);  // curvatures
        out.U32(0);  // vertex colours
    }
    out.I32(0);        // packed texture rotation
    out.Id(kNilUuid);  // texture mapping
    if (vertexCount > 0)
        out.U32(0);  // surface parameters
    AppendEmptyMappingTag(out);
    out.U8(0);  // manifold, oriented, solid: unknown
    out.U8(0);
    out.U8(0);
    if (format.UsesMeshFormat38()) {
        out.Bool(false);  // no n-gons
        out.Bool(false);  // no double-precision vertices: ours are floats
        AppendVertexDoubleBox(out, box);
    }
}

// Every field present, as archives before 50 expect.
void AppendFullAttributes(ChunkBuffer& out, const Uuid& objectId, int layerIndex)
{
    out.Version(kFullAttributesVersion);
    out.Id(objectId);
    out.I32(layerIndex);
    out.I32(-1);  // material index
    out.Color(0, 0, 0, 0);
    AppendObsoleteLineStyle(out);
    out.I32(1);          // wire density
    out.U8(0);           // mode: normal
    out.U8(0);           // colour from layer
    out.U8(0);           // linetype from layer
    out.U8(0);           // material from layer
    out.WideString("");  // name
    out.WideString("");  // URL
    out.I32(0);          // groups
    out.Bool(true);      // visible
    out.I32(0);          // display material references
    out.I32(0);          // decoration
    out.U8(0);           // plot colour from layer
    out.Color(0, 0, 0, 0);
    out.U8(0);  // plot weight from layer
    out.F64(0);
    out.I32(-1);  // linetype index
    out.U8(0);    // model space
    out.I32(0);   // display material references, second form
    out.BeginVersionedChunk(kRenderingAttributesVersion);
    out.I32(0);       // materials
    out.I32(0);       // mappings
    out.Bool(true);   // casts shadows
    out.Bool(true);   // receives shadows
    out.Bool(false);  // advanced texture preview
    out.EndChunk();
}

// From 50 on: the id and layer, then only fields that differ from their defaults (none).
void AppendCompactAttributes(ChunkBuffer& out, const Uuid& objectId, int layerIndex)
{
    out.Version(kCompactAttributesVersion);
    out.Id(objectId);
    out.I32(layerIndex);
    out.U8(0);  // end of the item list
}

}  // namespace

bool IsWritableMesh(const ON_Mesh& mesh, CString& reason)
{
    const int vertexCount = mesh.VertexCount();
    const int normalCount = mesh.m_N.Count();
    if (normalCount != 0 && normalCount != vertexCount) {
        reason.Format("it has %d vertex normals for %d vertices", normalCount, vertexCount);
        return false;
    }
    if (uint64_t(vertexCount) * 12 > kMaxCompressedArrayBytes) {
        reason.Format("it has %d vertices, more than a 3DM mesh can hold", vertexCount);
        return false;
    }
    const ON_MeshFace* faces = mesh.m_F.Array();
    const unsigned int limit = static_cast<unsigned int>(vertexCount);
    for (int i = 0; i < mesh.FaceCount(); ++i) {
        const ON_MeshFace& f = faces[i];
        // Unsigned comparison also rejects negative indices.
        if (unsigned(f.vi[0]) >= limit || unsigned(f.vi[1]) >= limit || unsigned(f.vi[2]) >= limit ||
            unsigned(f.vi[3]) >= limit) {
            reason.Format("face %d refers to a vertex outside 0..%d", i, vertexCount - 1);
            return false;
        }
    }
    return true;
}

uint64_t MinimumMeshRecordSize(const ON_Mesh& mesh)
{
    return uint64_t(mesh.FaceCount()) * 4 * uint64_t(FaceIndexWidth(mesh.VertexCount())) + kRecordFixedBytes;
}

void BuildMeshRecord(ChunkBuffer& out, const ON_Mesh& mesh, const ArchiveFormat& format, const Uuid& objectId,
                     int layerIndex, const detail::WriterTuning& tuning)
{
    out.Clear();
    const uint64_t arrayBytes = uint64_t(mesh.VertexCount()) * 12;
    const uint64_t estimate = MinimumMeshRecordSize(mesh) + kRecordOverhead +
                              CompressedArrayBound(std::size_t(arrayBytes)) * (mesh.HasVertexNormals() ? 2 : 1);
    if (estimate > std::numeric_limits<std::size_t>::max())
        throw std::bad_alloc();
    out.Reserve(std::size_t(estimate));

    out.BeginChunk(typecode::kObjectRecord);
    out.ShortChunk(typecode::kObjectRecordType, kMeshObjectType);
    out.BeginChunk(typecode::kClass);
    out.BeginChunk(typecode::kClassUuid);
    out.Id(kMeshClassId);
    out.EndChunk();
    out.BeginChunk(typecode::kClassData);
    AppendMeshPayload(out, mesh, format, tuning);
    out.EndChunk();
    out.ShortChunk(typecode::kClassEnd, 0);
    out.EndChunk();
    out.BeginChunk(typecode::kObjectRecordAttributes);
    if (format.UsesCompactAttributes())
        AppendCompactAttributes(out, objectId, layerIndex);
    else
        AppendFullAttributes(out, objectId, layerIndex);
    out.EndChunk();
    out.ShortChunk(typecode::kObjectRecordEnd, 0);
    out.EndChunk();
}

}  // namespace tlmio
