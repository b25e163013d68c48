// The world's services table (see world/services.h): empty until the shell or a test fills it.
#include "world/services.h"

WorldServices WorldSvc{};
