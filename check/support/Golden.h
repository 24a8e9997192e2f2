// Golden images: drawing is compared pixel by pixel (as COLORREFs) with PNG files kept in
// check/golden. Set QUORVALE_UPDATE_GOLDEN=1 to write or refresh them instead of comparing.
// On a mismatch NAME.actual.png and NAME.diff.png are written into the current directory.
#pragma once

#include <string>
#include <vector>

#include "PixelBuffer.h"
#include "windows.h"

namespace testsupport {

// Every pixel must match exactly, except inside tolerantRegions (meant for text, whose
// glyph edges depend on the installed FreeType), where each channel may differ by up to
// tolerance.
void ExpectMatchesGolden(const platform::PixelBuffer& image, const std::string& name,
                         const std::vector<RECT>& tolerantRegions = {}, int tolerance = 0);

// The path of a golden image in the source tree.
std::string GoldenPath(const std::string& name);

}  // namespace testsupport
