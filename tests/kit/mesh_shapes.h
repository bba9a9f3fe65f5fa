// Small meshes built in code for the 3DM writer's and the preview's tests and the rhino3dm
// oracle's fixtures.
#pragma once

#include <initializer_list>

#include "on/ON_Mesh.h"

namespace test_kit {

// Four triangles on the corners of a right tetrahedron with 10-unit legs, wound outwards.
inline ON_Mesh Tetrahedron()
{
    ON_Mesh mesh;
    const float corners[4][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    for (int i = 0; i < 4; ++i)
        mesh.SetVertex(i, ON_3fPoint(corners[i][0], corners[i][1], corners[i][2]));
    mesh.SetTriangle(0, 0, 2, 1);
    mesh.SetTriangle(1, 0, 1, 3);
    mesh.SetTriangle(2, 0, 3, 2);
    mesh.SetTriangle(3, 1, 2, 3);
    return mesh;
}

// Exactly `vertexCount` vertices (at least 4) in a zigzag strip of triangles, closed by two quads
// on the last four, so that the highest index stands in every corner slot of some face: a
// mesh on one side of a face-index width limit. Normals, when asked for, alternate up and down.
inline ON_Mesh Strip(int vertexCount, bool normals)
{
    ON_Mesh mesh;
    for (int i = 0; i < vertexCount; ++i) {
        mesh.SetVertex(i, ON_3fPoint(float(i / 2) * 0.25f, float(i % 2), float(i % 7) * 0.125f));
        if (normals)
            mesh.SetVertexNormal(i, ON_3fVector(0, 0, i % 2 ? 1.0f : -1.0f));
    }
    for (int i = 0; i + 2 < vertexCount; ++i)
        if (i % 2)
            mesh.SetTriangle(i, i + 1, i, i + 2);
        else
            mesh.SetTriangle(i, i, i + 1, i + 2);
    const int last = vertexCount - 1;
    mesh.SetQuad(mesh.FaceCount(), last - 3, last - 2, last - 1, last);
    mesh.SetQuad(mesh.FaceCount(), last, last - 3, last - 2, last - 1);
    return mesh;
}

// A square of 20 units in the plane x + y = 0, which holds the preview's up and depth axes: the
// picture sees it edge-on.
inline ON_Mesh EdgeOnQuad()
{
    ON_Mesh mesh;
    mesh.SetVertex(0, ON_3fPoint(-10, 10, -10));
    mesh.SetVertex(1, ON_3fPoint(10, -10, -10));
    mesh.SetVertex(2, ON_3fPoint(10, -10, 10));
    mesh.SetVertex(3, ON_3fPoint(-10, 10, 10));
    mesh.SetQuad(0, 0, 1, 2, 3);
    return mesh;
}

// The meshes as the writer and the preview take them.
inline ON_ClassArray<ON_Mesh> MeshList(std::initializer_list<ON_Mesh> meshes)
{
    ON_ClassArray<ON_Mesh> list;
    for (const ON_Mesh& mesh : meshes)
        list.Append(mesh);
    return list;
}

}  // namespace test_kit
