/*
 * Copies what a SAFEARRAY argument held into a SafeArrayRecord, so the call can be compared field
 * by field after the caller's array is gone.
 */
#include "tools/sehost/addin_info.h"

#include "com/Bstr.h"

namespace sehost {

SafeArrayRecord SafeArrayRecord::Of(SAFEARRAY* const* pointer)
{
    SafeArrayRecord record;
    // A null pointer, or a pointer to a null array, leaves present false and the bounds at 0..-1,
    // which is empty.
    SAFEARRAY* array = pointer ? *pointer : nullptr;
    if (!array)
        return record;
    record.present = true;
    // The HRESULT of SafeArrayGetVartype isn't checked.
    SafeArrayGetVartype(array, &record.type);
    record.dimensions = SafeArrayGetDim(array);
    if (record.dimensions < 1 || FAILED(SafeArrayGetLBound(array, 1, &record.lowerBound)) ||
        FAILED(SafeArrayGetUBound(array, 1, &record.upperBound)))
        return record;
    if (record.dimensions != 1)
        return record;  // the bounds of the first dimension are all a record of a wrong shape needs
    // Only VT_BSTR and VT_I4 elements are read. For example, bounds 1..3 of VT_BSTR read three
    // elements. An element that fails to read is skipped, so the lists can be shorter than the
    // bounds say.
    for (LONG i = record.lowerBound; i <= record.upperBound; ++i) {
        if (record.type == VT_BSTR) {
            Bstr element;
            // SafeArrayGetElement hands back a copy of the BSTR, which element owns and frees.
            if (SUCCEEDED(SafeArrayGetElement(array, &i, element.ReleaseAndGetAddressOf())))
                record.texts.push_back(BstrToAnsi(element.Get()).GetString());
        } else if (record.type == VT_I4) {
            LONG element = 0;
            if (SUCCEEDED(SafeArrayGetElement(array, &i, &element)))
                record.numbers.push_back(element);
        }
    }
    return record;
}

}  // namespace sehost
