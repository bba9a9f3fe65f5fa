// The registration script's values in keys that it never deletes.
#pragma once

// Removes each value that the script wrote into a key it marks NoRemove, while the value still
// holds what the script wrote, and then deletes the product's own keys among them (the ProgID
// keys) once nothing is left in them. Shared keys stay, and so does anything another program put
// there. Failures are ignored, as unregistration reports none.
void RemoveScriptValuesFromKeptKeys();
