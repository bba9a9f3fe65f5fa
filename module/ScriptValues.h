// The registration script's values in keys that it never deletes.
#pragma once

#include <bitset>

// One bit per script value of a kept key, in the order of the script.
using ScriptValueSet = std::bitset<8>;

// The script values that are in place now, holding what the script writes.
ScriptValueSet ScriptValuesInPlace();

// Removes each value that the script wrote into a key it marks NoRemove, while the value still
// holds what the script wrote, and then deletes the product's own keys among them (the ProgID
// keys) once nothing is left in them. Shared keys stay, and so does anything another program put
// there. Failures are ignored, as unregistration reports none. The values in `keep` stay (those
// that an earlier registration had written, when a new one fails).
void RemoveScriptValuesFromKeptKeys(const ScriptValueSet& keep = ScriptValueSet());
