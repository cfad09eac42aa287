// The contrast of two colours (WCAG 2), as the skin measures it: 1 for the same colour, 21 for
// black on white. The contrast table test checks it against known pairs.
#pragma once

#include "vcl/qt/qt_internal.h"

namespace testsupport {

using vcl::qt::Contrast;

}  // namespace testsupport
