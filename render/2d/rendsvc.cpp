// The renderer's services table (see render/2d/rendsvc.h): empty until the shell or a test fills it.
#include "render/2d/rendsvc.h"

RenderServices RenderSvc{};
