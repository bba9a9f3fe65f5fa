// Both file formats store numbers little-endian, and the library copies them between files and
// memory as they lie: the build stops on a target that is not little-endian or does not say.
#pragma once

#if !defined(__BYTE_ORDER__) || !defined(__ORDER_LITTLE_ENDIAN__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "TLMIO reads and writes numbers as they lie in memory: little-endian targets only"
#endif
