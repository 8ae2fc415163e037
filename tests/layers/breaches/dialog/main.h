#include "wave/wave_nav.h"
