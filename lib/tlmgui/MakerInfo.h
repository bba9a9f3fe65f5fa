// The maker's texts shown in the about box.
#pragma once

#include "pelorin_version.h"

constexpr char kMakerCredit[] = "Rhinoceros/OpenNURBS 3DM file export add-in for Solid Edge, made by TALMIR.";
constexpr char kProductVersionText[] = "Version " PELORIN_VERSION_TEXT;
constexpr char kMakerWebAddress[] = "https://www.talmir.example";
