// Fields that readers of early archives still expect and later readers skip, written alike by
// every record that carries them.
#pragma once

#include "tlmio/3dm_chunk_buffer.h"

namespace tlmio {

// The line style of version 1 layers and objects: two unused 16-bit codes (pattern and arrow
// decoration), an unused width and a scale of 1.
inline void AppendObsoleteLineStyle(ChunkBuffer& out)
{
    out.I16(0);
    out.I16(0);
    out.F64(0);
    out.F64(1);
}

}  // namespace tlmio
