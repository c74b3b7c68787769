#pragma once

// The one place the GLES 3 declarations come in; only the render module includes it.
#include <GLES3/gl3.h>
