// The picture a 3DM file carries of its model, as file browsers show it: the meshes shaded in an
// isometric view (from the front, the right and above, so three faces of a box show), fitted to
// their bounding box with a small margin, on a plain light background.
#pragma once

#include <cstdint>

#include "on/ON_Mesh.h"
#include "tlmio/rgb_image.h"

namespace tlmio {

constexpr int kPreviewWidth = 200;
constexpr int kPreviewHeight = 150;
constexpr int kPreviewMargin = 8;                           // pixels left free on every side
constexpr uint8_t kPreviewBackground[3] = {240, 242, 245};  // no lit surface has this colour

// The picture of `meshes` (kPreviewWidth x kPreviewHeight), or an empty image when they have no
// face with finite corners to show. Faces are lit by their vertex normals where the mesh has
// them, so edges where normals split show as changes of shade; else each face is flat.
RgbImage RenderPreview(const ON_ClassArray<ON_Mesh>& meshes);

}  // namespace tlmio
