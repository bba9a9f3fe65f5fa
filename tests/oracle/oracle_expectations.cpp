/*
 * Builds the JSON text an oracle compares a 3DM file against: for each mesh its counts, up to four
 * sampled vertices, normals and faces keyed by index, and its bounding box. WriteOracleSidecar
 * wraps these mesh objects in file-level fields, with unit and layer fixed as Millimeters and
 * Default, and writes them beside the 3DM file under the same name plus ".json".
 */
#include "tests/oracle/oracle_expectations.h"

#include <cstdio>
#include <vector>

namespace {

std::string Number(double value)
{
    char text[32];
    // Nine significant digits are enough to print any float so that it reads back exactly; for
    // example 0.1f prints as 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string Triple(float a, float b, float c)
{
    return "[" + Number(a) + "," + Number(b) + "," + Number(c) + "]";
}

std::vector<int> Samples(int count)
{
    // Takes indices 0, 1, count/2 and count-1, dropping those out of range and repeats: count 3
    // gives 0, 1, 2; count 1 gives 0; count 0 gives none.
    std::vector<int> picks;
    for (int index : {0, 1, count / 2, count - 1})
        if (index >= 0 && index < count && (picks.empty() || picks.back() != index))
            picks.push_back(index);
    return picks;
}

}  // namespace

std::string MeshExpectation(const ON_Mesh& mesh)
{
    std::string json = "{\"name\":\"\",\"vcount\":" + std::to_string(mesh.VertexCount()) +
                       ",\"fcount\":" + std::to_string(mesh.FaceCount()) +
                       ",\"quads\":" + std::to_string(mesh.QuadCount()) +
                       ",\"ncount\":" + std::to_string(mesh.m_N.Count());
    std::string vertices, normals, faces;
    for (int i : Samples(mesh.VertexCount())) {
        const ON_3fPoint& p = mesh.m_V[i];
        vertices += (vertices.empty() ? "" : ",") + ("\"" + std::to_string(i) + "\":") + Triple(p.x, p.y, p.z);
        // Normals are sampled at the same indices as vertices, and the normals object stays empty
        // for a mesh without vertex normals.
        if (mesh.HasVertexNormals()) {
            const ON_3fVector& n = mesh.m_N[i];
            normals += (normals.empty() ? "" : ",") + ("\"" + std::to_string(i) + "\":") + Triple(n.x, n.y, n.z);
        }
    }
    for (int i : Samples(mesh.FaceCount())) {
        const ON_MeshFace& f = mesh.m_F[i];
        // All four corner indices are written, so for a triangle the repeated last index is
        // checked as stored.
        faces += (faces.empty() ? "" : ",") + ("\"" + std::to_string(i) + "\":[") + std::to_string(f.vi[0]) + "," +
                 std::to_string(f.vi[1]) + "," + std::to_string(f.vi[2]) + "," + std::to_string(f.vi[3]) + "]";
    }
    const ON_BoundingBox box = mesh.BoundingBox();
    json += ",\"vertices\":{" + vertices + "},\"faces\":{" + faces + "},\"normals\":{" + normals + "}";
    // The box is narrowed to float so it prints with the same precision as the vertices.
    json += ",\"bbox\":{\"min\":" + Triple(float(box.m_min.x), float(box.m_min.y), float(box.m_min.z)) +
            ",\"max\":" + Triple(float(box.m_max.x), float(box.m_max.y), float(box.m_max.z)) + "}}";
    return json;
}

bool WriteOracleSidecar(const std::string& path3dm, const ON_ClassArray<ON_Mesh>& meshes, int version,
                        std::time_t writtenAt, const ExpectedApplication& application)
{
    std::string json = "{\"version\":" + std::to_string(version) +
                       ",\"unit\":\"Millimeters\",\"layer\":\"Default\",\"application\":\"" + application.name + "\"" +
                       (application.details.empty() ? "" : ",\"details\":\"" + application.details + "\"") +
                       ",\"createdUnix\":" + std::to_string(static_cast<long long>(writtenAt)) + ",\"objects\":[";
    for (int i = 0; i < meshes.Count(); ++i)
        json += (i ? "," : "") + MeshExpectation(meshes[i]);
    json += "]}\n";
    std::FILE* sidecar = std::fopen((path3dm + ".json").c_str(), "wb");
    // Success needs the file opened and every byte written; a failing fclose also counts as
    // failure, since buffered bytes may not have reached the file.
    bool ok = sidecar && std::fwrite(json.data(), 1, json.size(), sidecar) == json.size();
    if (sidecar && std::fclose(sidecar) != 0)
        ok = false;
    return ok;
}
