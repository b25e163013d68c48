// The renderer's services table (see render/services.h): empty until the shell or a test fills it.
#include "render/services.h"

RenderServices RenderSvc{};
