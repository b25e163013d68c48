// The graphics settings of the DOS builds, at their defaults until the configuration is read.
#include "softrender/settings.h"

SoftGraphicsSettings SoftGraphicsCfg;
