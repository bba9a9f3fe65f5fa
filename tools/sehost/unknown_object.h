// An automation answer that is an object but not a dispatch object: it answers only IUnknown.
#pragma once

#include "tools/sehost/counted_object.h"

namespace sehost {

class UnknownObject final : public CountedObject<IUnknown> {
public:
    UnknownObject() = default;

private:
    ~UnknownObject() override = default;
};

}  // namespace sehost
