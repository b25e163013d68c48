// The world's services table (see world/worldsvc.h): empty until the shell or a test fills it.
#include "world/worldsvc.h"

WorldServices WorldSvc{};
